/*
 * FindFirst lists every match at once through plat::FindFiles and moves to the first one. FindNext
 * then hands out the rest in turn.
 */
#include "files/CPFindFile.h"

#include <utility>

CPFindFile::CPFindFile(std::string pattern) : m_pattern(std::move(pattern)) {}

HRESULT CPFindFile::FindFirst()
{
    m_next = 0;
    if (!plat::FindFiles(m_pattern, m_found)) return E_FAIL;
    return FindNext() ? S_OK : E_FAIL;
}

bool CPFindFile::FindNext()
{
    if (m_next >= m_found.size()) return false;
    m_fileName = m_found[m_next].name;
    m_isFolder = m_found[m_next].isFolder;
    ++m_next;
    return true;
}

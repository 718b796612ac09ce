#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/CPResult.h"
#include "platform/system/FileSystem.h"

// Lists the entries of a folder that match a pattern ("Data\*",
// "Data\Textures\x_fire.tga"), in sorted order, one after another.
class CPFindFile {
public:
    explicit CPFindFile(std::string pattern);
    virtual ~CPFindFile() = default;

    HRESULT FindFirst();
    bool FindNext();

    const std::string& GetFileName() const { return m_fileName; }
    bool IsFolder() const { return m_isFolder; }

private:
    std::string m_pattern;
    std::vector<plat::FindData> m_found;
    std::size_t m_next = 0;
    std::string m_fileName;
    bool m_isFolder = false;
};

/*
 * Builds archives in the layout that CPFileSystem mounts. AddFile places each file in a tree of
 * path parts. WriteTo then walks that tree depth-first in sorted name order, writing the directory
 * and collecting the files in the same order. Each file gets the running offset, so the file bytes
 * written after the directory land exactly where their entries point.
 */
#include "files/CPPackBuilder.h"

#include "files/CPFileSystem.h"
#include "files/CPFileWriter.h"
#include "files/CPScramble.h"

CPPackBuilder::CPPackBuilder() = default;
CPPackBuilder::~CPPackBuilder() = default;

void CPPackBuilder::AddFile(std::string_view path, std::vector<std::uint8_t> bytes)
{
    Node* node = &m_root;
    std::size_t i = 0;
    // Empty parts are skipped, so leading, trailing and doubled separators are ignored:
    // "Scripts\list.dat" gives Scripts, then list.dat.
    while (i <= path.size()) {
        std::size_t j = path.find_first_of("\\/", i);
        if (j == std::string_view::npos) j = path.size();
        const std::string part(path.substr(i, j - i));
        if (!part.empty()) {
            auto& child = node->children[part];
            if (!child) child = std::make_unique<Node>();
            node = child.get();
        }
        i = j + 1;
    }
    // Adding a path again replaces its bytes, and a folder at that path becomes a file whose
    // children are dropped.
    node->isFolder = false;
    node->children.clear();
    node->bytes = std::move(bytes);
}

void CPPackBuilder::AddFile(std::string_view path, std::string_view text)
{
    AddFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void CPPackBuilder::WriteEntry(CPFileWriter& directory, std::vector<const Node*>& files, std::uint32_t& offset,
                               const std::string& name, const Node& node) const
{
    directory.WriteString(name);
    if (node.isFolder) {
        // A negative offset marks a folder when the directory is parsed.
        directory.WriteInt(-1);
        directory.WriteInt(0);
        directory.WriteInt(static_cast<std::int32_t>(node.children.size()));
        for (const auto& [childName, child] : node.children) WriteEntry(directory, files, offset, childName, *child);
        return;
    }
    // The offset counts from the end of the directory; the mount adds 8 plus the directory size to
    // it.
    directory.WriteInt(static_cast<std::int32_t>(offset));
    directory.WriteInt(static_cast<std::int32_t>(node.bytes.size()));
    directory.WriteInt(0);
    files.push_back(&node);
    offset += static_cast<std::uint32_t>(node.bytes.size());
}

void CPPackBuilder::WriteTo(CPFileWriter& writer) const
{
    // The directory goes into its own writer first, because its size has to be written before it.
    CPFileWriter directory("", false);
    std::vector<const Node*> files;
    std::uint32_t offset = 0;
    // The root folder name starts every key, so "Scripts\list.dat" is found as
    // "data\scripts\list.dat".
    WriteEntry(directory, files, offset, "Data", m_root);

    std::vector<std::uint8_t> block = directory.GetBytes();
    // Scrambled as one block from key position 0, matching the single Unscramble of the directory
    // at mount time.
    Scramble(block.data(), block.size());
    writer.WriteInt(static_cast<std::int32_t>(CPFileSystem::kMagic));
    writer.WriteInt(static_cast<std::int32_t>(block.size()));
    writer.Write(block.data(), block.size());
    for (const Node* file : files) {
        std::vector<std::uint8_t> bytes = file->bytes;
        // Each file is scrambled from position 0 on its own, so an archive read unscrambles it
        // without knowing where it sits.
        Scramble(bytes.data(), bytes.size());
        writer.Write(bytes.data(), bytes.size());
    }
}

std::vector<std::uint8_t> CPPackBuilder::Build() const
{
    CPFileWriter writer("", false);
    WriteTo(writer);
    return writer.GetBytes();
}

HRESULT CPPackBuilder::Save(const std::string& archivePath) const
{
    CPFileWriter writer(archivePath, false);
    WriteTo(writer);
    // The writer does not scramble, because WriteTo has already scrambled the directory and each
    // file.
    return writer.Save();
}

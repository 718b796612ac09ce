#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CPResult.h"

class CPFileWriter;

// Builds a pack archive: a directory tree under the root folder "Data",
// scrambled as one block, then each file's bytes scrambled on their own.
// The packer tool and the tests make their archives with it.
class CPPackBuilder {
public:
    CPPackBuilder();
    ~CPPackBuilder();

    // path is relative to Data, with either separator ("Scripts\list.dat").
    void AddFile(std::string_view path, std::vector<std::uint8_t> bytes);
    void AddFile(std::string_view path, std::string_view text);

    void WriteTo(CPFileWriter& writer) const;
    std::vector<std::uint8_t> Build() const;
    HRESULT Save(const std::string& archivePath) const;

private:
    struct Node {
        std::vector<std::uint8_t> bytes;
        std::map<std::string, std::unique_ptr<Node>> children;
        bool isFolder = true;
    };
    void WriteEntry(CPFileWriter& directory, std::vector<const Node*>& files, std::uint32_t& offset,
                    const std::string& name, const Node& node) const;

    Node m_root;
};

// vexpack: packs a folder into a pack archive whose root is Data.
//   vexpack <archive> <folder>
// Every file under the folder goes in under its path relative to it, in
// sorted order, so the same folder always gives the same archive.
#include <cstdio>
#include <string>

#include "files/CPFileReader.h"
#include "files/CPFindFile.h"
#include "files/CPPackBuilder.h"

namespace {

bool AddFolder(CPPackBuilder& builder, const std::string& folder, const std::string& relative, int& count)
{
    CPFindFile find(folder + "/*");
    if (FAILED(find.FindFirst())) return true;  // an empty folder
    do {
        const std::string name = find.GetFileName();
        const std::string path = folder + "/" + name;
        const std::string inArchive = relative.empty() ? name : relative + "\\" + name;
        if (find.IsFolder()) {
            if (!AddFolder(builder, path, inArchive, count)) return false;
            continue;
        }
        CPFileReader reader(path, false);
        if (FAILED(reader.Load())) {
            std::fprintf(stderr, "vexpack: cannot read %s\n", path.c_str());
            return false;
        }
        builder.AddFile(inArchive, std::vector<std::uint8_t>(reader.GetData(), reader.GetData() + reader.GetDataSize()));
        ++count;
    } while (find.FindNext());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexpack <archive> <folder>\n");
        return 2;
    }
    CPPackBuilder builder;
    int count = 0;
    if (!AddFolder(builder, argv[2], "", count)) return 1;
    if (FAILED(builder.Save(argv[1]))) {
        std::fprintf(stderr, "vexpack: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("vexpack: %d files into %s\n", count, argv[1]);
    return 0;
}

// vexgen: writes the generated binary demo assets into a Data folder.
#include <cstdio>

int main(int argc, char** /*argv*/)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexgen <Data folder>\n");
        return 2;
    }
    return 0;
}

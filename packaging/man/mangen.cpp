// vorn-mangen: writes a manual page from Markdown files, for the build (not installed). The pages of
// vorn-utility and vorn-printer-sim are kept as Markdown beside the documents they share text with
// (the simulator's profile format is its README), so the repository and the manual say the same.
//
//   vorn-mangen OUTPUT NAME SECTION SOURCE MANUAL FILE[:LEVEL]...
//
// OUTPUT "-" is stdout.
// LEVEL is what a "#" heading of that file becomes: 1 for a section (default), 2 for a subsection.

#include "cli/roff.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 7) {
        std::cerr << "usage: vorn-mangen OUTPUT NAME SECTION SOURCE MANUAL FILE[:LEVEL]...\n";
        return 2;
    }
    vorn::man::RoffPage page(argv[2], argv[3], argv[4], argv[5]);
    for (int i = 6; i < argc; ++i) {
        std::string path = argv[i];
        int level = 1;
        if (const auto colon = path.rfind(':'); colon != std::string::npos && colon + 2 == path.size() &&
                                                 (path.back() == '1' || path.back() == '2')) {
            level = path.back() - '0';
            path.resize(colon);
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "vorn-mangen: cannot read " << path << '\n';
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        page.Markdown(text.str(), level);
    }
    if (std::string(argv[1]) == "-") {
        std::cout << page.Text();
        return std::cout.flush() ? 0 : 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << page.Text();
    out.close();
    if (!out) {
        std::cerr << "vorn-mangen: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"vornctl: the tools of Vorn Utility for scripts and service work"};
    app.set_version_flag("--version", std::string("vornctl ") + VORN_VERSION);
    CLI11_PARSE(app, argc, argv);
    std::cout << app.help();
    return 0;
}

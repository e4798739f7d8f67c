// A command-line deployment tool: loads a plug-in folder through the
// deployment client and runs deployment commands, printing each reply.
//
//   deploy_tool <plug-in folder> <command> <json> [<command> <json> ...]
//   deploy_tool <plug-in folder> --script <file>
//
// A script holds one command per line, its name and then the JSON text of
// its parameters ("Scan {"interface":"192.168.1.10"}"); empty lines and lines
// that begin with "#" are skipped.
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "telvar/DeploymentClient.h"

namespace {

using Command = std::pair<std::string, std::string>;  // name, JSON request

constexpr int bodySize = 64 * 1024;
constexpr int contentTypeSize = 256;

void usage() {
    std::cerr << "usage: deploy_tool <plug-in folder> <command> <json> [<command> <json> ...]\n"
                 "       deploy_tool <plug-in folder> --script <file>\n";
}

bool readScript(const char* path, std::vector<Command>& commands) {
    std::ifstream script(path);
    if (!script) {
        std::cerr << "deploy_tool: cannot read " << path << "\n";
        return false;
    }
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::size_t nameEnd = line.find_first_of(" \t", start);
        const std::size_t requestStart =
            nameEnd == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", nameEnd);
        commands.emplace_back(line.substr(start, nameEnd - start),
                              requestStart == std::string::npos ? "" : line.substr(requestStart));
    }
    return true;
}

void run(const Command& command) {
    std::vector<char> body(bodySize);
    char contentType[contentTypeSize] = {};
    int status = 0;
    std::cout << "> " << command.first << " " << command.second << std::endl;
    // No command takes a payload yet; the firmware upgrade commands will pass
    // a file's bytes here.
    const int result = ProcessDeploymentClientCommand(
        command.first.c_str(), command.second.c_str(), nullptr, 0, body.data(), bodySize,
        contentType, contentTypeSize, &status, nullptr, 0);
    std::cout << "status " << status << ", result " << result << ", content type \""
              << contentType << "\"\n"
              << (body[0] != '\0' ? body.data() : "(empty body)") << "\n"
              << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        usage();
        return 2;
    }
    std::vector<Command> commands;
    if (std::string(argv[2]) == "--script") {
        if (argc != 4) {
            usage();
            return 2;
        }
        if (!readScript(argv[3], commands)) return 1;
    } else {
        if ((argc - 2) % 2 != 0) {
            usage();
            return 2;
        }
        for (int i = 2; i < argc; i += 2) commands.emplace_back(argv[i], argv[i + 1]);
    }

    const int loaded = InitDeploymentClientWrapper(argv[1]);
    if (loaded < 0)
        std::cout << "Loading " << argv[1] << " failed part-way\n" << std::endl;
    else
        std::cout << "Loaded " << loaded << " plug-ins from " << argv[1] << "\n" << std::endl;
    for (const Command& command : commands) run(command);
    FreeDeploymentClientWrapper();
    return 0;
}

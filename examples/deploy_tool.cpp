// A command-line deployment tool: loads a plug-in folder through the
// deployment client and runs deployment commands, printing each reply.
//
//   deploy_tool <plug-in folder> <command> <json> [--payload <file>] [<command> <json> ...]
//   deploy_tool <plug-in folder> --script <file>
//
// A script holds one command per line, its name and then the JSON text of
// its parameters ("Scan {"interface":"192.168.1.10"}"); empty lines and lines
// that begin with "#" are skipped. "--payload <file>" after the JSON sends
// the file's bytes with the command (a firmware chunk); in a script the path
// is taken from the script's folder.
//
// Exit status: 0 when every command answered a 2xx status, 1 when one did not
// (all commands still run, so a script's later replies show what followed) or
// a file could not be read, 2 for a usage error.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "telvar/DeploymentClient.h"

namespace {

struct Command {
    std::string name;
    std::string request;      // JSON
    std::string payloadFile;  // empty: no payload
};

const std::string payloadOption = "--payload";

constexpr int bodySize = 64 * 1024;
constexpr int contentTypeSize = 256;

void usage() {
    std::cerr << "usage: deploy_tool <plug-in folder> <command> <json> [--payload <file>] "
                 "[<command> <json> ...]\n"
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
        Command command{line.substr(start, nameEnd - start),
                        requestStart == std::string::npos ? "" : line.substr(requestStart), ""};
        // The option follows the JSON object, after its last "}".
        const std::string marker = " " + payloadOption + " ";
        const std::size_t objectEnd = command.request.rfind('}');
        const std::size_t option = objectEnd == std::string::npos
                                       ? std::string::npos
                                       : command.request.find(marker, objectEnd);
        if (option != std::string::npos) {
            const std::string file = command.request.substr(option + marker.size());
            command.payloadFile = (std::filesystem::path(path).parent_path() / file).string();
            command.request.erase(option);
        }
        commands.push_back(command);
    }
    return true;
}

bool readPayload(const std::string& path, std::vector<std::uint8_t>& payload) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "deploy_tool: cannot read " << path << "\n";
        return false;
    }
    payload.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// False when the payload cannot be read or the reply's status is not 2xx.
bool run(const Command& command) {
    std::vector<char> body(bodySize);
    char contentType[contentTypeSize] = {};
    int status = 0;
    std::vector<std::uint8_t> payload;
    if (!command.payloadFile.empty() && !readPayload(command.payloadFile, payload)) return false;
    std::cout << "> " << command.name << " " << command.request;
    if (!command.payloadFile.empty())
        std::cout << " (" << payload.size() << " bytes of " << command.payloadFile << ")";
    std::cout << std::endl;
    const int result = ProcessDeploymentClientCommand(
        command.name.c_str(), command.request.c_str(), payload.data(),
        static_cast<int>(payload.size()), body.data(), bodySize, contentType, contentTypeSize,
        &status, nullptr, 0);
    std::cout << "status " << status << ", result " << result << ", content type \""
              << contentType << "\"\n"
              << (body[0] != '\0' ? body.data() : "(empty body)") << "\n"
              << std::endl;
    return status >= 200 && status < 300;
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
        for (int i = 2; i < argc;) {
            if (i + 1 >= argc) {
                usage();
                return 2;
            }
            Command command{argv[i], argv[i + 1], ""};
            i += 2;
            if (i < argc && argv[i] == payloadOption) {
                if (i + 1 >= argc) {
                    usage();
                    return 2;
                }
                command.payloadFile = argv[i + 1];
                i += 2;
            }
            commands.push_back(command);
        }
    }

    const int loaded = InitDeploymentClientWrapper(argv[1]);
    if (loaded < 0)
        std::cout << "Loading " << argv[1] << " failed part-way\n" << std::endl;
    else
        std::cout << "Loaded " << loaded << " plug-ins from " << argv[1] << "\n" << std::endl;
    std::size_t failed = 0;
    for (const Command& command : commands)
        if (!run(command)) ++failed;
    FreeDeploymentClientWrapper();
    if (failed != 0) {
        std::cerr << "deploy_tool: " << failed << " of " << commands.size()
                  << " commands failed\n";
        return 1;
    }
    return 0;
}

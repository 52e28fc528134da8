// Packs the page folder into the asset table compiled into the executable.
//   ondaleum_pack <manifest> <page-dir> <out.cpp>
// Each manifest line is "<url-path> <file relative to page-dir>".
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/packer.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: ondaleum_pack <manifest> <page-dir> <out.cpp>\n";
    return 2;
  }
  std::ifstream manifest(argv[1]);
  if (!manifest) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<ondaleum::tools::PackInput> inputs;
  std::string line;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string path, file;
    fields >> path >> file;
    std::ifstream in(std::string(argv[2]) + "/" + file, std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << file << " for " << path << "\n";
      return 1;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    inputs.push_back({path, bytes.str()});
  }
  const auto result = ondaleum::tools::pack(inputs);
  if (!result.error.empty()) {
    std::cerr << result.error << "\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << ondaleum::tools::emitCpp(result.table);
  return out ? 0 : 1;
}

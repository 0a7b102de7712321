#include "readfile.h"

#include "deffile/bytefile.h"

namespace deftool {

std::string readWholeFile(const std::string& path) {
  return deffile::InputFile(path).readAll();
}

}  // namespace deftool

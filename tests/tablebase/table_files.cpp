#include "table_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string tb_scheme_dir(int scheme) { return tb_tables_root + ("/gtb" + std::to_string(scheme)); }

std::string tb_table_name(int scheme, const char* stem) {
  return std::string(stem) + ".gtb.cp" + std::to_string(scheme);
}

std::string tb_table_path(int scheme, const char* stem) {
  return tb_scheme_dir(scheme) + "/" + tb_table_name(scheme, stem);
}

std::string tb_file_bytes(const std::string& path) {
  std::ifstream whole(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
}

void tb_put_le(std::string& bytes, std::size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t tb_read_u32(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void tb_scratch_dir::copy_table(const std::string& dir, const std::string& name) const {
  fs::copy_file(dir + "/" + name, path() + "/" + name);
}

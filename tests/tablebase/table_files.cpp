/*
 * Splits a table file held in a string into its blocks and joins blocks into a file again, so that
 * one block can be changed while the index still fits. Both directions rely on the same layout: a
 * 40-byte header whose word at byte 32 is the end of the index, then 32-bit file offsets, then the
 * block data.
 */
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

// Overwrites only: the string must already reach at + count.
void tb_put_le(std::string& bytes, std::size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t tb_read_u32(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  // Without the cast a byte of 0x80 or more could be sign-extended and spoil the higher bits.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::vector<std::string> tb_file_blocks(const std::string& bytes) {
  constexpr std::size_t header_size = 40;
  const std::size_t index_end = tb_read_u32(bytes, 32);
  std::vector<std::string> blocks;
  // The last entry only ends the last block. With index_end 56 the starts are read at 40, 44 and
  // 48: three blocks from four entries.
  for (std::size_t at = header_size; at + 4 < index_end; at += 4) {
    const uint32_t start = tb_read_u32(bytes, at);
    blocks.push_back(bytes.substr(start, tb_read_u32(bytes, at + 4) - start));
  }
  return blocks;
}

std::string tb_file_of_blocks(const std::string& bytes, const std::vector<std::string>& blocks) {
  constexpr std::size_t header_size = 40;
  std::string file = bytes.substr(0, header_size);
  const std::size_t index_end = header_size + 4 * (blocks.size() + 1);
  tb_put_le(file, 32, index_end, 4);
  file.resize(index_end);
  std::size_t offset = index_end;
  // One pass more than there are blocks, for the closing offset. Blocks of 10 and 20 bytes give
  // index_end 52 and offsets 52, 62, 82.
  for (std::size_t i = 0; i <= blocks.size(); ++i) {
    tb_put_le(file, header_size + 4 * i, offset, 4);
    if (i < blocks.size()) offset += blocks[i].size();
  }
  for (const std::string& block : blocks) file += block;
  return file;
}

std::string tb_with_block_length(const std::string& bytes, std::size_t block, std::size_t length) {
  std::vector<std::string> blocks = tb_file_blocks(bytes);
  // at() throws for a block number the file does not have.
  blocks.at(block).resize(length, '\0');
  return tb_file_of_blocks(bytes, blocks);
}

void tb_scratch_dir::copy_table(const std::string& dir, const std::string& name) const {
  fs::copy_file(dir + "/" + name, path() + "/" + name);
}

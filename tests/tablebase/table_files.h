// The table files of the Debian gaviotatb package for the tablebase tests:
// where they lie, their bytes, the little-endian words inside them, and
// scratch directories for copies and damaged variants. Needs only the
// files, not the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

// One directory per compression scheme below it: gtb1 to gtb4.
inline constexpr char tb_tables_root[] = "/usr/share/gaviotatb";
// The stems of the package's tables.
inline constexpr const char* tb_stems[] = {"kqk", "krk", "kbk", "knk", "kpk"};

// The directory of a scheme's tables, "/usr/share/gaviotatb/gtb4".
std::string tb_scheme_dir(int scheme);
// A table's file name in a scheme, "kqk.gtb.cp4".
std::string tb_table_name(int scheme, const char* stem);
// The package's file of a table in a scheme.
std::string tb_table_path(int scheme, const char* stem);

// The whole file at `path`; empty when it cannot be read.
std::string tb_file_bytes(const std::string& path);
// Writes the low `count` bytes of `value` at `at`, lowest first.
void tb_put_le(std::string& bytes, std::size_t at, uint64_t value, int count);
// The little-endian 32-bit word at `at`.
uint32_t tb_read_u32(const std::string& bytes, std::size_t at);

// The compressed blocks of a table file, split at its block index.
std::vector<std::string> tb_file_blocks(const std::string& bytes);
// A table file of the header of `bytes` and these blocks, with the index
// and the header's index end made to fit them.
std::string tb_file_of_blocks(const std::string& bytes, const std::vector<std::string>& blocks);
// The file with block `block` made `length` bytes long (cut, or padded with
// zero bytes), the index moved to fit.
std::string tb_with_block_length(const std::string& bytes, std::size_t block, std::size_t length);

// A fresh directory, removed with its contents at the end of its scope.
class tb_scratch_dir : public scratch_dir {
 public:
  tb_scratch_dir() : scratch_dir("tb") {}
  // Copies the file `name` of the directory `dir` in under the same name.
  void copy_table(const std::string& dir, const std::string& name) const;
};

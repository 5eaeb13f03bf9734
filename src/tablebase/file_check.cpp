#include "tablebase/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tablebase/catalogue.h"

namespace {

constexpr uint32_t block_size_at = 8;
constexpr uint32_t last_block_at[2] = {16, 24};
constexpr uint32_t index_end_at = 32;
constexpr uint32_t offset_bytes = 4;
// The header of a block in scheme 1: a flag byte and the entry count.
constexpr int headed_scheme = 1;
constexpr uint32_t block_header_size = 5;
constexpr uint32_t block_count_at = 1;
// The longest block, its flag byte included. The library reads a block
// whole, as many bytes as its offset and the next one span, into a static
// buffer of 65,536 bytes, and decodes it from there, in every scheme; a
// longer block runs over the end of that buffer into the decoded block's
// buffer behind it and the library's state beyond (the library reads
// sound blocks of a few thousand bytes).
constexpr uint64_t block_length_limit = 65536;

// No table of the library's five men at most has more entries per side
// than 64^5, so no sound index is longer than this many blocks.
constexpr uint64_t side_blocks_limit = (uint64_t{1} << 30) / tb_file_block_entries;
constexpr uint64_t index_blocks_limit = 2 * side_blocks_limit;

// The index range of each of the library's 145 tables, entries per side to
// move, in the catalogue's spelling: the library's own ranges, as its table
// of materials (egkey, the maxindex of each entry) holds them in the static
// library and the shared one alike. The library reads
// the entry of index i of a table, side s to move, from block
// s * ceil(range / 16384) + i / 16384 of the file's block index, and it never
// compares that with the number of blocks the file holds; a file with fewer
// blocks (a smaller table's, under a larger table's name) makes it read
// beyond the end of the index it has loaded. A sound file holds exactly
// ceil(range / 16384) blocks per side, the last of range % 16384 entries
// (0: a full block), as each Debian file does; any other file is left out
// ("wrong number of blocks for its material").
struct library_range {
  const char* stem;
  uint64_t entries;
};
constexpr library_range library_ranges[] = {
    // 3 men
    {"kqk", 29568}, {"krk", 29568}, {"kbk", 29568}, {"knk", 29568},
    {"kpk", 98304},
    // 4 men
    {"kqkq", 1892352}, {"kqkr", 1892352}, {"kqkb", 1892352}, {"kqkn", 1892352},
    {"krkr", 1892352}, {"krkb", 1892352}, {"krkn", 1892352}, {"kbkb", 1892352},
    {"kbkn", 1892352}, {"knkn", 1892352}, {"kqqk", 931392}, {"kqrk", 1892352},
    {"kqbk", 1892352}, {"kqnk", 1892352}, {"krrk", 931392}, {"krbk", 1892352},
    {"krnk", 1892352}, {"kbbk", 931392}, {"kbnk", 1892352}, {"knnk", 931392},
    {"kqkp", 6291456}, {"krkp", 6291456}, {"kbkp", 6291456}, {"knkp", 6291456},
    {"kqpk", 6291456}, {"krpk", 6291456}, {"kbpk", 6291456}, {"knpk", 6291456},
    {"kppk", 2359296}, {"kpkp", 4718592},
    // 5 men
    {"kqqqk", 19248768}, {"kqqrk", 59609088}, {"kqqbk", 59609088}, {"kqqnk", 59609088},
    {"kqrrk", 59609088}, {"kqrbk", 121110528}, {"kqrnk", 121110528}, {"kqbbk", 59609088},
    {"kqbnk", 121110528}, {"kqnnk", 59609088}, {"krrrk", 19248768}, {"krrbk", 59609088},
    {"krrnk", 59609088}, {"krbbk", 59609088}, {"krbnk", 121110528}, {"krnnk", 59609088},
    {"kbbbk", 19248768}, {"kbbnk", 59609088}, {"kbnnk", 59609088}, {"knnnk", 19248768},
    {"kqqkq", 59609088}, {"kqqkr", 59609088}, {"kqqkb", 59609088}, {"kqqkn", 59609088},
    {"kqrkq", 121110528}, {"kqrkr", 121110528}, {"kqrkb", 121110528}, {"kqrkn", 121110528},
    {"kqbkq", 121110528}, {"kqbkr", 121110528}, {"kqbkb", 121110528}, {"kqbkn", 121110528},
    {"kqnkq", 121110528}, {"kqnkr", 121110528}, {"kqnkb", 121110528}, {"kqnkn", 121110528},
    {"krrkq", 59609088}, {"krrkr", 59609088}, {"krrkb", 59609088}, {"krrkn", 59609088},
    {"krbkq", 121110528}, {"krbkr", 121110528}, {"krbkb", 121110528}, {"krbkn", 121110528},
    {"krnkq", 121110528}, {"krnkr", 121110528}, {"krnkb", 121110528}, {"krnkn", 121110528},
    {"kbbkq", 59609088}, {"kbbkr", 59609088}, {"kbbkb", 59609088}, {"kbbkn", 59609088},
    {"kbnkq", 121110528}, {"kbnkr", 121110528}, {"kbnkb", 121110528}, {"kbnkn", 121110528},
    {"knnkq", 59609088}, {"knnkr", 59609088}, {"knnkb", 59609088}, {"knnkn", 59609088},
    {"kqqpk", 198180864}, {"kqrpk", 402653184}, {"kqbpk", 402653184}, {"kqnpk", 402653184},
    {"krrpk", 198180864}, {"krbpk", 402653184}, {"krnpk", 402653184}, {"kbbpk", 198180864},
    {"kbnpk", 402653184}, {"knnpk", 198180864}, {"kqppk", 150994944}, {"krppk", 150994944},
    {"kbppk", 150994944}, {"knppk", 150994944}, {"kqpkq", 402653184}, {"kqpkr", 402653184},
    {"kqpkb", 402653184}, {"kqpkn", 402653184}, {"krpkq", 402653184}, {"krpkr", 402653184},
    {"krpkb", 402653184}, {"krpkn", 402653184}, {"kbpkq", 402653184}, {"kbpkr", 402653184},
    {"kbpkb", 402653184}, {"kbpkn", 402653184}, {"knpkq", 402653184}, {"knpkr", 402653184},
    {"knpkb", 402653184}, {"knpkn", 402653184}, {"kppkq", 150994944}, {"kppkr", 150994944},
    {"kppkb", 150994944}, {"kppkn", 150994944}, {"kqqkp", 198180864}, {"kqrkp", 402653184},
    {"kqbkp", 402653184}, {"kqnkp", 402653184}, {"krrkp", 198180864}, {"krbkp", 402653184},
    {"krnkp", 402653184}, {"kbbkp", 198180864}, {"kbnkp", 402653184}, {"knnkp", 198180864},
    {"kqpkp", 301989888}, {"krpkp", 301989888}, {"kbpkp", 301989888}, {"knpkp", 301989888},
    {"kppkp", 110886912}, {"kpppk", 35422208},
};

uint64_t read_le(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool read_exactly(int fd, unsigned char* into, std::size_t count, off_t at) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, into + done, count - done, at + static_cast<off_t>(done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// The number of blocks the header's index offset gives, or 0 when the
// header is out of place for a file of `length` bytes.
uint64_t header_blocks(const unsigned char* header, uint64_t length) {
  if (read_le(header + block_size_at, 8) != tb_file_block_entries) return 0;
  for (uint32_t at : last_block_at) {
    if (read_le(header + at, 8) >= tb_file_block_entries) return 0;
  }
  const uint64_t index_end = read_le(header + index_end_at, 4);
  if (index_end < tb_file_header_size + 2 * offset_bytes || index_end > length) return 0;
  if ((index_end - tb_file_header_size) % offset_bytes != 0) return 0;
  const uint64_t blocks = (index_end - tb_file_header_size) / offset_bytes - 1;
  return blocks <= index_blocks_limit ? blocks : 0;
}

// True when the header's last blocks and the number of blocks are those of
// `entries` per side to move.
bool blocks_fit(const unsigned char* header, uint64_t blocks, uint64_t entries) {
  const uint64_t side_blocks = (entries + tb_file_block_entries - 1) / tb_file_block_entries;
  if (blocks != 2 * side_blocks) return false;
  for (uint32_t at : last_block_at) {
    if (read_le(header + at, 8) != entries % tb_file_block_entries) return false;
  }
  return true;
}

// True when the offsets start where the index ends and rise, a block at
// least one byte and at most block_length_limit bytes long, to exactly the
// file's length.
bool index_sound(const std::vector<unsigned char>& index, uint64_t index_end, uint64_t length) {
  uint64_t previous = 0;
  for (std::size_t at = 0; at < index.size(); at += offset_bytes) {
    const uint64_t offset = read_le(index.data() + at, offset_bytes);
    if (at == 0 ? offset != index_end
                : offset <= previous || offset - previous > block_length_limit) {
      return false;
    }
    previous = offset;
  }
  return previous == length;
}

// True when every block starts with an entry count (after its flag byte,
// which is not read) that is a full block's or one of the header's last
// blocks.
bool block_headers_sound(int fd, const unsigned char* header,
                         const std::vector<unsigned char>& index) {
  uint64_t counts[3] = {tb_file_block_entries};
  for (int side = 0; side < 2; ++side) {
    const uint64_t last = read_le(header + last_block_at[side], 8);
    counts[1 + side] = last != 0 ? last : tb_file_block_entries;
  }
  for (std::size_t at = 0; at + offset_bytes < index.size(); at += offset_bytes) {
    const uint64_t start = read_le(index.data() + at, offset_bytes);
    const uint64_t end = read_le(index.data() + at + offset_bytes, offset_bytes);
    unsigned char block[block_header_size];
    if (end - start < block_header_size ||
        !read_exactly(fd, block, sizeof block, static_cast<off_t>(start))) {
      return false;
    }
    const uint64_t count = read_le(block + block_count_at, 4);
    if (count != counts[0] && count != counts[1] && count != counts[2]) return false;
  }
  return true;
}

}  // namespace

uint64_t tb_file_entries_per_side(int32_t table) {
  for (const library_range& range : library_ranges) {
    const int32_t known = tb_catalogue_table_of_name(range.stem, std::strlen(range.stem));
    if (std::abs(known) == std::abs(table)) return range.entries;
  }
  return 0;
}

tb_file_verdict tb_file_check_open(int fd, int scheme, uint64_t entries_per_side) {
  struct stat status;
  if (fstat(fd, &status) != 0) return tb_file_verdict::unreadable;
  if (!S_ISREG(status.st_mode)) return tb_file_verdict::not_regular;
  const uint64_t length = static_cast<uint64_t>(status.st_size);
  if (length < tb_file_header_size) return tb_file_verdict::short_file;
  unsigned char header[tb_file_header_size];
  if (!read_exactly(fd, header, sizeof header, 0)) return tb_file_verdict::unreadable;
  const uint64_t blocks = header_blocks(header, length);
  if (blocks == 0) return tb_file_verdict::damaged_header;
  std::vector<unsigned char> index((blocks + 1) * offset_bytes);
  if (!read_exactly(fd, index.data(), index.size(), tb_file_header_size)) {
    return tb_file_verdict::unreadable;
  }
  const uint64_t index_end = tb_file_header_size + index.size();
  if (!index_sound(index, index_end, length)) return tb_file_verdict::damaged_index;
  if (entries_per_side != 0 && !blocks_fit(header, blocks, entries_per_side)) {
    return tb_file_verdict::block_count;
  }
  if (scheme == headed_scheme && !block_headers_sound(fd, header, index)) {
    return tb_file_verdict::damaged_index;
  }
  return tb_file_verdict::sound;
}

tb_file_verdict tb_file_check(const char* path, int scheme, uint64_t entries_per_side) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return tb_file_verdict::unreadable;
  const tb_file_verdict verdict = tb_file_check_open(fd, scheme, entries_per_side);
  close(fd);
  return verdict;
}

const char* tb_file_verdict_text(tb_file_verdict verdict) {
  switch (verdict) {
    case tb_file_verdict::sound:
      return "sound";
    case tb_file_verdict::unreadable:
      return "cannot be read";
    case tb_file_verdict::not_regular:
      return "not a regular file";
    case tb_file_verdict::short_file:
      return "shorter than a header";
    case tb_file_verdict::damaged_header:
      return "damaged header";
    case tb_file_verdict::damaged_index:
      return "damaged block index";
    case tb_file_verdict::block_count:
      return "wrong number of blocks for its material";
  }
  return "damaged";
}

// The structural check of a Gaviota table file, from its length, its
// header and its block index alone, without reading a block.
//
// A file holds a 40-byte header, then the block index, then the compressed
// blocks of 16,384 entries each, those of white to move first:
//   bytes  8..15  the number of entries per block (always 16,384)
//   bytes 16..23  entries of the last block for white to move (0: a full block)
//   bytes 24..31  the same for black to move
//   bytes 32..35  where the index ends, which is where the first block starts
//   bytes 40..    the index: one 32-bit offset per block and one after the
//                 last, each where that block starts in the file
// All numbers are little-endian. In compression scheme 1 each block starts
// with a flag byte and its number of entries in 32 bits: 16,384, or a last
// block's entries.
//
// The probing library trusts the index offset: a wrong one crashes it, so a
// file is used only when the header and the index agree with each other and
// with the file's length. It finds the block of a position from the table's
// index range, never from the file, so a file must hold exactly the blocks
// of its table's range. It reads a block whole into a buffer of fixed size,
// so no block may be longer than that buffer. The decoder of scheme 1 also
// crashes on a block whose start has moved, so in that scheme every block's
// start is read too (a few bytes per block).
#pragma once

#include <cstdint>

enum class tb_file_verdict {
  sound,
  unreadable,      // cannot be opened or read
  not_regular,     // a directory, a device, a FIFO or a socket, not a file
  short_file,      // shorter than its header
  damaged_header,  // block size, a last block or the index offset out of place
  damaged_index,   // block offsets that do not rise to exactly the file's length,
                   // a block longer than the library's block buffer, or
                   // (scheme 1) a block that does not start with its header
  block_count,     // not the number of blocks its material's entries take
};

constexpr uint32_t tb_file_header_size = 40;
constexpr uint64_t tb_file_block_entries = 16384;

// Entries per side to move of a table's index range, the probing library's
// own, for each of the library's tables; 0 for a material it has no table
// of.
uint64_t tb_file_entries_per_side(int32_t table);

// The verdict on the file open for reading as `fd`, of compression scheme
// `scheme` (1 to 4); `entries_per_side` is the table's index range, or 0
// when it is not known. Reads with pread only, so the file's offset stays.
tb_file_verdict tb_file_check_open(int fd, int scheme, uint64_t entries_per_side);
// The same for the entry at `path`, opened without waiting (a FIFO is not a
// file and must not block the check).
tb_file_verdict tb_file_check(const char* path, int scheme, uint64_t entries_per_side);

// A few words that say why a file of this verdict is left out.
const char* tb_file_verdict_text(tb_file_verdict verdict);

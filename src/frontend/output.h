// The single writer of protocol lines on standard output.
#pragma once

// Formats one line and writes it with its newline in one write; a line of
// any length is written whole. A non-blocking output that is full is waited
// for; on a closed or failed output the rest of the line is dropped.
void uci_emit_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

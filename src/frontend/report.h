// The search reports: the MultiPV lines of the root table, the best line of a
// book answer, the periodic statistics line, the hash fill, and the mate
// distance of a score.
#pragma once

// Moves to mate (negative: to be mated) of a mate score; 0 for other scores.
int report_mate_distance(int score);
void report_hashfull();
// Refreshes the statistics; at most once a second writes the statistics
// and hash-fill lines.
void report_progress();
void report_multipv();
void report_best_line();
// The final statistics line of a search.
void report_statistics();

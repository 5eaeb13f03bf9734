// The access layer over the Gaviota probing library. The library reads and
// decodes the tables itself; this layer finds which file is each table's,
// picks the compression scheme to read, registers the tables whose files
// pass their checks, and turns a catalogue index back into the men the
// library is asked about.
//
// Which file is a table's is the library's rule: it knows its tables of 3
// to 5 men under one spelling each (the catalogue's, "kqkr", never "krkq"),
// and for each it opens "<directory>/<name>.gtb.cp<scheme>" in the first
// directory of its list where the open succeeds. It tries every name in
// every directory at its start, keeps at most 32 files open (4 when the
// process may open few descriptors), and opens a file again by its path
// whenever a probe needs one it has closed.
//
// The library crashes on a file whose length, header or block index is out
// of place (and, in scheme 1, on a block whose start has moved), on an
// entry that opens but is no file (a directory, a device), and waits for
// ever on a FIFO at its start; it answers wrongly from a file of another
// material; other damage inside a file's blocks gives it no value or a
// wrong one, but no crash. So the library is never handed the directories
// of the list. The layer finds each table's entry itself, by the library's
// rule, opens it once without waiting, and checks what it opened: that it
// is a regular file, its structure (tablebase/file_check.h) and, once the
// library has it, a few of its answers (tablebase/material_check.h). The
// library is handed one private directory instead, made for each set-up
// in /dev/shm (or /tmp), that holds for each file whose structure is sound
// a symbolic link under the library's name to /proc/self/fd/<n>, the
// descriptor the layer keeps open on the checked file. So the library opens the checked
// files and nothing else, at its start and at every later open by path,
// even when the file's name in the list's directory is given to another
// file meanwhile. Because of those later opens the private directory lives
// as long as the library may read the tables: it is removed when the tables
// are set up again, and at exit or on a signal that ends the engine
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, unless the engine was started with it
// ignored), whichever comes first. Only SIGKILL or a crash leaves it, with
// nothing in it but links.
//
// A file left out is named once per check on standard error, with the
// reason; the layer never writes to standard output (the library runs with
// verbosity 0), starts no process and never ends the process. The library
// is asked only about registered tables.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtb-probe.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tablebase/access.h"
#include "tablebase/catalogue.h"
#include "tablebase/file_check.h"
#include "tablebase/material_check.h"
#include "tablebase/tablebase.h"

static_assert(tb_NOSQUARE == tb_no_square && tb_NOPIECE == 0);
static_assert(tb_PAWN == tb_type_pawn && tb_KNIGHT == tb_type_knight &&
              tb_BISHOP == tb_type_bishop && tb_ROOK == tb_type_rook &&
              tb_QUEEN == tb_type_queen && tb_KING == tb_type_king);
static_assert(tb_WHITE_TO_MOVE == 0 && tb_BLACK_TO_MOVE == 1);

namespace {

// File names are "<material>.gtb.cp<scheme>" for the compression schemes 1
// to 4; the library reads one scheme at a time.
constexpr char file_suffix[] = ".gtb.cp";
constexpr std::size_t file_suffix_length = sizeof file_suffix - 1;
constexpr int scheme_lowest = tb_CP1;
constexpr int scheme_highest = tb_CP4;
constexpr int scheme_count = scheme_highest - scheme_lowest + 1;
// The cache the checks' probes use before the binding sizes it.
constexpr std::size_t check_cache_bytes = std::size_t{1} << 20;

// The library's tables: every material of 3 to 5 men.
constexpr int library_men_least = 3;
constexpr int library_men_limit = 5;
constexpr int library_table_limit = 145;
// Room for a file name, "kqqqk.gtb.cp4" and its terminating zero.
constexpr std::size_t file_name_room = tb_catalogue_name_size + file_suffix_length + 1;

struct library_table_list {
  int count;
  int32_t tables[library_table_limit];
  char names[library_table_limit][tb_catalogue_name_size];
  int16_t slot_of[tb_table_count + 1];  // -1 for a table the library does not know
};

const library_table_list& library_tables() {
  static const library_table_list list = [] {
    library_table_list l{};
    std::fill(std::begin(l.slot_of), std::end(l.slot_of), int16_t{-1});
    for (int32_t table = 1; table <= tb_table_count && l.count < library_table_limit; ++table) {
      const int32_t men = tb_catalogue_men(table);
      if (men < library_men_least || men > library_men_limit) continue;
      l.tables[l.count] = table;
      tb_catalogue_name(table, l.names[l.count]);
      l.slot_of[table] = static_cast<int16_t>(l.count++);
    }
    return l;
  }();
  return list;
}

// The file name of a library table in a scheme, "kqk.gtb.cp4".
std::string file_name(int slot, int scheme) {
  return library_tables().names[slot] + (file_suffix + std::to_string(scheme));
}

// --- The entries of the directory list -----------------------------------

// A directory of the list, with the library's file names that its listing
// shows (one bit per table and scheme), letter case aside: where the open
// succeeds is the library's test, and these are the names worth trying.
using shown_names = std::bitset<library_table_limit * scheme_count>;
struct listed_directory {
  std::string path;
  shown_names shown;
};

std::size_t shown_bit(int slot, int scheme) {
  return static_cast<std::size_t>(slot * scheme_count + scheme - scheme_lowest);
}

// The bit of an entry named, letter case aside, like one of the library's
// files; -1 for any other name.
int bit_of_entry(const char* entry) {
  char name[file_name_room];
  const std::size_t length = std::strlen(entry);
  if (length >= sizeof name || length < file_suffix_length + 2) return -1;
  for (std::size_t i = 0; i <= length; ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(entry[i])));
  }
  const std::size_t stem = length - file_suffix_length - 1;
  const int scheme = name[length - 1] - '0';
  if (std::strncmp(name + stem, file_suffix, file_suffix_length) != 0 ||
      scheme < scheme_lowest || scheme > scheme_highest) {
    return -1;
  }
  const library_table_list& list = library_tables();
  const int32_t table = tb_catalogue_table_of_name(name, stem);
  if (table <= 0 || list.slot_of[table] < 0) return -1;
  const int slot = list.slot_of[table];
  if (std::strlen(list.names[slot]) != stem || std::strncmp(list.names[slot], name, stem) != 0) {
    return -1;  // another spelling of the material, which the library never opens
  }
  return static_cast<int>(shown_bit(slot, scheme));
}

listed_directory list_directory(const std::string& path) {
  listed_directory listed{path, {}};
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    // Nothing opens below a path that is no directory. A directory that may
    // not be listed may still be searched: every name is tried there.
    if (errno != ENOENT && errno != ENOTDIR) listed.shown.set();
    return listed;
  }
  while (const dirent* entry = readdir(dir)) {
    const int bit = bit_of_entry(entry->d_name);
    if (bit >= 0) listed.shown.set(static_cast<std::size_t>(bit));
  }
  closedir(dir);
  return listed;
}

// The directories of the list, separated by "," or ";", empty parts
// skipped.
std::vector<listed_directory> list_directories(const char* directories) {
  std::vector<listed_directory> listed;
  const char* part = directories;
  while (*part != '\0') {
    const std::size_t length = std::strcspn(part, ",;");
    if (length > 0) listed.push_back(list_directory(std::string(part, length)));
    part += length;
    if (*part != '\0') ++part;
  }
  return listed;
}

// A table's file of the scheme read: the library's entry, open for reading.
struct table_entry {
  int32_t table;
  int slot;
  std::string path;
  int fd;  // -1 when no directory holds an entry that opens
};

// The entry the library would open for a table and scheme: the first
// directory of the list where the name opens (with the library's join of
// directory and name). The open does not wait, so that a FIFO is found
// and not waited on; everything that the library's open passes over (a
// name missing, unreadable, a dangling link, a socket) is passed over.
table_entry find_entry(const std::vector<listed_directory>& directories, int slot, int scheme) {
  const std::string name = file_name(slot, scheme);
  for (const listed_directory& directory : directories) {
    if (!directory.shown.test(shown_bit(slot, scheme))) continue;
    const bool joined = directory.path.back() == '/';
    const std::string path = directory.path + (joined ? "" : "/") + name;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return {library_tables().tables[slot], slot, path, fd};
  }
  return {library_tables().tables[slot], slot, {}, -1};
}

bool is_regular(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// The scheme whose entries are regular files for the most tables; ties go
// to the higher scheme, 4 being the one the library's author recommends.
// 0 when no scheme has any.
int choose_scheme(const std::vector<listed_directory>& directories) {
  int best = 0;
  int best_count = 0;
  for (int scheme = scheme_highest; scheme >= scheme_lowest; --scheme) {
    int count = 0;
    for (int slot = 0; slot < library_tables().count; ++slot) {
      const table_entry entry = find_entry(directories, slot, scheme);
      if (entry.fd < 0) continue;
      count += is_regular(entry.fd);
      close(entry.fd);
    }
    if (count > best_count) {
      best = scheme;
      best_count = count;
    }
  }
  return best;
}

// --- The library's private directory -------------------------------------

// A directory of links for the library, each to a checked file through the
// descriptor held on it. Fixed arrays, so that a signal handler can remove
// it with async-signal-safe calls alone.
constexpr std::size_t link_path_room = 64;
struct link_directory {
  char path[link_path_room];  // empty when there is none
  int fd;                     // the directory itself, for unlinkat
  int count;
  char names[library_table_limit][file_name_room];
  int file_fds[library_table_limit];
};

// The directory the library reads, and during a set-up the one it read
// before it was started again.
link_directory link_directories[2] = {{{}, -1, 0, {}, {}}, {{}, -1, 0, {}, {}}};
int link_current = 0;

// Unlinks, closes and removes; async-signal-safe.
void link_directory_remove(link_directory& directory) {
  if (directory.path[0] == '\0') return;
  for (int i = 0; i < directory.count; ++i) {
    unlinkat(directory.fd, directory.names[i], 0);
    close(directory.file_fds[i]);
  }
  directory.count = 0;
  close(directory.fd);
  directory.fd = -1;
  rmdir(directory.path);
  directory.path[0] = '\0';
}

void link_directories_remove() {
  for (link_directory& directory : link_directories) link_directory_remove(directory);
}

constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Removes the directories, then lets the signal take its default course
// (the handler was installed to be reset on entry, and the signal, held
// while the handler runs, is delivered on its return).
extern "C" void remove_links_on_signal(int signal) {
  const int saved_errno = errno;
  link_directories_remove();
  raise(signal);
  errno = saved_errno;
}

extern "C" void remove_links_at_exit() { link_directories_remove(); }

// At the first directory made: removal at exit and on the ending signals
// whose action is the default (one that is ignored or handled elsewhere is
// left as it is).
void hook_removal() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  std::atexit(remove_links_at_exit);
  for (int signal : ending_signals) {
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
        (previous.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    struct sigaction action{};
    action.sa_handler = remove_links_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

// The ending signals wait while the directories change.
void hold_ending_signals(sigset_t& previous) {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : ending_signals) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &previous);
}

// Where the directory is made: the memory file system, whose lookups of
// the names the library tries and does not find cost least, else /tmp.
constexpr const char* link_parents[] = {"/dev/shm", "/tmp"};

// A fresh directory, "<parent>/kolvar-tables-<pid>-XXXXXX"; false with
// errno set when none can be made.
bool link_directory_make(link_directory& directory) {
  hook_removal();
  bool made = false;
  for (const char* parent : link_parents) {
    std::snprintf(directory.path, sizeof directory.path, "%s/kolvar-tables-%ld-XXXXXX", parent,
                  static_cast<long>(getpid()));
    made = mkdtemp(directory.path) != nullptr;
    if (made) break;
  }
  if (!made) {
    directory.path[0] = '\0';
    return false;
  }
  directory.fd = open(directory.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory.fd < 0) {
    const int error = errno;
    rmdir(directory.path);
    directory.path[0] = '\0';
    errno = error;
    return false;
  }
  directory.count = 0;
  return true;
}

// Where a link to the checked file reaches it: its descriptor, so that the
// library reads this file whatever becomes of its name; without /proc, its
// full path.
bool link_target(const table_entry& entry, char (&target)[PATH_MAX]) {
  static const bool descriptors_named = access("/proc/self/fd", X_OK) == 0;
  if (descriptors_named) {
    std::snprintf(target, sizeof target, "/proc/self/fd/%d", entry.fd);
    return true;
  }
  return realpath(entry.path.c_str(), target) != nullptr;
}

// Links the checked file under the library's name; the directory takes
// over its descriptor. False, with errno set, when the link cannot be made.
bool link_directory_add(link_directory& directory, const table_entry& entry, int scheme) {
  char target[PATH_MAX];
  if (!link_target(entry, target)) return false;
  const std::string name = file_name(entry.slot, scheme);
  char* slot_name = directory.names[directory.count];
  std::snprintf(slot_name, file_name_room, "%s", name.c_str());
  directory.file_fds[directory.count] = entry.fd;
  ++directory.count;  // before the link, so that a removal never misses it
  if (symlinkat(target, directory.fd, slot_name) == 0) return true;
  --directory.count;
  return false;
}

// --- The library ---------------------------------------------------------

struct gaviota_state {
  bool registered[tb_table_count + 1];
  const char** paths;  // the directory list the library was started with
  uint64_t probes;     // calls of the library's probe functions
};

gaviota_state gaviota{};

// Starts the library, or starts it again, on the one directory.
void library_start(int scheme, const char* directory) {
  const char** paths = tbpaths_add(tbpaths_init(), directory);
  if (tb_is_initialized()) {
    tb_restart(0, scheme, paths);
  } else {
    tb_init(0, scheme, paths);
  }
  if (gaviota.paths != nullptr) tbpaths_done(gaviota.paths);
  gaviota.paths = paths;
}

void library_stop() {
  if (tb_is_initialized()) tb_done();
  if (tbcache_is_on()) tbcache_done();
  if (gaviota.paths != nullptr) tbpaths_done(gaviota.paths);
  gaviota.paths = nullptr;
  link_directories_remove();
}

// What the library says of a position: a draw, or a mate for the side to
// move or against it at a distance in plies; nothing when it does not know,
// or when it holds the position as forbidden (the side not to move in
// check), which it then says.
struct library_answer {
  bool known;
  bool draw;
  bool mover_wins;
  unsigned plies;
  bool forbidden;
};

// Asks the library about the position behind `index` of `table`, `side` to
// move. Every probe of the library goes through here, so that the probes of
// the set-up's checks can be counted.
library_answer library_ask(int32_t table, int32_t side, uint64_t index) {
  tb_position men;
  if (!tb_catalogue_unpack(table, index, men)) return {};
  unsigned info = tb_UNKNOWN;
  unsigned plies = 0;
  ++gaviota.probes;
  if (!tb_probe_hard(static_cast<unsigned>(side), men.ep_square, tb_NOCASTLE, men.squares[0],
                     men.squares[1], men.types[0], men.types[1], &info, &plies)) {
    return {};
  }
  if (info == tb_DRAW) return {true, true, false, 0, false};
  if (info == tb_FORBID) return {false, false, false, 0, true};
  if (info != tb_WMATE && info != tb_BMATE) return {};
  return {true, false, (info == tb_WMATE) == (side == tb_WHITE_TO_MOVE), plies, false};
}

// The result code of an answer: mates counted in moves.
int32_t result_code(const library_answer& answer) {
  if (!answer.known) return tb_result_unknown;
  if (answer.draw) return 0;
  if (answer.mover_wins) {
    const uint64_t moves = (uint64_t{answer.plies} + 1) / 2;
    if (moves < 1 || moves > 32766) return tb_result_unknown;
    return static_cast<int32_t>(32767 - moves);
  }
  const uint64_t moves = answer.plies / 2;
  if (moves > 32765) return tb_result_unknown;
  return static_cast<int32_t>(moves) + 1 - 32767;
}

// The library's score of a board for the material check, in plies. The
// check's positions are legal, so a forbidden answer is a wrong score for
// one of them (tb_check_forbidden), not a missing one; the search's probes
// get no value for it.
bool check_probe(const board& b, int32_t* score) {
  tb_lookup lookup;
  if (!tb_board_lookup(b, lookup)) return false;
  const tb_index_function index_of = tb_access_index(lookup.table, lookup.side);
  if (index_of == nullptr) return false;
  const library_answer answer =
      library_ask(lookup.table, lookup.side, tb_board_index(b, lookup, index_of));
  if (answer.forbidden) {
    *score = tb_check_forbidden;
    return true;
  }
  if (!answer.known) return false;
  const int32_t distance = static_cast<int32_t>(std::min<unsigned>(answer.plies, tb_check_mate));
  if (answer.draw) {
    *score = 0;
  } else {
    *score = answer.mover_wins ? tb_check_mate - distance : distance - tb_check_mate;
  }
  return true;
}

// --- The set-up's checks -------------------------------------------------

// Names a file that is left out, and why, on standard error.
void say_left_out(const std::string& path, const char* reason) {
  std::fprintf(stderr, "tb_check(): %s: left out: %s\n", path.c_str(), reason);
  std::fflush(stderr);
}

// The entries of the scheme's tables whose structure is sound, still open;
// every other entry is named and closed.
std::vector<table_entry> sound_entries(const std::vector<listed_directory>& directories,
                                       int scheme) {
  std::vector<table_entry> sound;
  for (int slot = 0; slot < library_tables().count; ++slot) {
    table_entry entry = find_entry(directories, slot, scheme);
    if (entry.fd < 0) continue;
    const tb_file_verdict verdict =
        tb_file_check_open(entry.fd, scheme, tb_file_entries_per_side(entry.table));
    if (verdict == tb_file_verdict::sound) {
      sound.push_back(std::move(entry));
      continue;
    }
    say_left_out(entry.path, tb_file_verdict_text(verdict));
    close(entry.fd);
  }
  return sound;
}

// Links the sound entries into a fresh directory for the library and
// registers their tables; the entries that cannot be linked are named and
// closed. False when none is linked.
bool link_entries(link_directory& directory, std::vector<table_entry>& entries, int scheme) {
  const bool made = link_directory_make(directory);
  const int made_error = errno;
  bool any = false;
  for (table_entry& entry : entries) {
    if (made && link_directory_add(directory, entry, scheme)) {
      gaviota.registered[entry.table] = true;
      any = true;
      continue;
    }
    const std::string reason = std::string("cannot be handed to the library: ") +
                               std::strerror(made ? errno : made_error);
    say_left_out(entry.path, reason.c_str());
    close(entry.fd);
    entry.fd = -1;
  }
  return any;
}

// Why a registered table is left out after its material check; null when
// it is kept.
const char* material_fault(int32_t table) {
  switch (tb_check_material(table, check_probe)) {
    case tb_check_verdict::sound:
      return nullptr;
    case tb_check_verdict::no_value:
      return "no values";
    case tb_check_verdict::wrong_value:
      break;
  }
  return "wrong values for its material";
}

// With the library started, keeps the registered tables whose answers are
// those of their material, and returns the largest number of men among
// them.
int32_t keep_tables_of_their_material(const std::vector<table_entry>& entries) {
  int32_t men_available = 0;
  for (const table_entry& entry : entries) {
    if (!gaviota.registered[entry.table]) continue;
    const char* fault = material_fault(entry.table);
    gaviota.registered[entry.table] = fault == nullptr;
    if (fault != nullptr) {
      say_left_out(entry.path, fault);
    } else {
      men_available = std::max(men_available, tb_catalogue_men(entry.table));
    }
  }
  return men_available;
}

int32_t load_tables(const char* directories) {
  std::memset(gaviota.registered, 0, sizeof gaviota.registered);
  const std::vector<listed_directory> listed = list_directories(directories);
  const int scheme = choose_scheme(listed);
  std::vector<table_entry> entries;
  if (scheme != 0) entries = sound_entries(listed, scheme);
  link_directory& next = link_directories[1 - link_current];
  if (entries.empty() || !link_entries(next, entries, scheme)) {
    library_stop();
    return 0;
  }
  library_start(scheme, next.path);
  // The library no longer reads the previous directory's links.
  link_directory_remove(link_directories[link_current]);
  link_current = 1 - link_current;
  // The checks' probes need a cache; the binding sizes it afterwards.
  if (!tbcache_is_on()) FTbSetCacheSize(nullptr, check_cache_bytes);
  // Cached blocks may come from the tables of the previous directories.
  tbcache_flush();
  const int32_t men_available = keep_tables_of_their_material(entries);
  if (men_available == 0) library_stop();
  return men_available;
}

}  // namespace

int32_t tb_access_init(const char* directories) {
  sigset_t previous;
  hold_ending_signals(previous);
  const int32_t men_available = load_tables(directories);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return men_available;
}

uint64_t tb_access_probe_count() { return gaviota.probes; }

// The library allocates and owns its cache: the binding hands it no buffer,
// only the size.
bool tb_access_cache_in_buffer() { return false; }

// The probes ask for distances to mate only, so no part of the cache is set
// aside for win-draw-loss answers. The library reports success even when it
// could not allocate the cache; it then leaves the cache off, and without a
// cache it answers no probe. So the cache must be on afterwards.
bool FTbSetCacheSize(void* buffer, std::size_t size) {
  (void)buffer;
  if (size == 0) return false;
  constexpr int wdl_fraction = 0;
  const int done =
      tbcache_is_on() ? tbcache_restart(size, wdl_fraction) : tbcache_init(size, wdl_fraction);
  return done != 0 && tbcache_is_on();
}

// One file of the library holds a table for both sides to move.
bool tb_access_side_registered(int32_t table, int32_t side) {
  if (table < 1 || table > tb_table_count) return false;
  return (side == tb_WHITE_TO_MOVE || side == tb_BLACK_TO_MOVE) && gaviota.registered[table];
}

int32_t tb_access_probe(int32_t table, int32_t side, uint64_t index) {
  if (!tb_access_side_registered(table, side)) return tb_result_unknown;
  return result_code(library_ask(table, side, index));
}

// Which nodes of the full-width search ask the tablebases, against the
// scripted access layer: those with an open window at every depth, those
// with a zero window only from `EGTB Depth` plies on, none with EGTB off,
// and never the quiescence search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/pawn.h"
#include "eval/psq.h"
#include "eval/weights.h"
#include "frontend/go.h"
#include "frontend/options.h"
#include "mock_access.h"
#include "search/history.h"
#include "search/node.h"
#include "search/records.h"
#include "search/settings.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"

namespace {

class NodeProbe : public testing::Test {
 protected:
  // What the searches need beyond the tablebase fixture: the table, the
  // pawn terms and the piece-square tables.
  static void SetUpTestSuite() {
    tt_allocate();
    pawn_weights_load();
    pawn_cache_allocate();
    eval_pst_build();
  }
  static void TearDownTestSuite() {
    tt_release();
    pawn_cache_release();
  }
  // Default options, with the layer finding six-men tables and answering
  // every probe with a mate in one for the side to move.
  void SetUp() override {
    tb_reset_options();
    eval_apply_options();
    mock_reset();
    tb_cache_release();
    tb_setup();
    mock_script.result = 32766;
    mock_log = mock_log_record{};
    tt_wipe();
    order_reset();
    search_reset();
  }
  void TearDown() override { tb_cache_release(); }
};

TEST_F(NodeProbe, OpenWindowsAtEveryDepthZeroWindowsFromEgtbDepth) {
  struct row {
    const char* egtb;
    const char* egtb_depth;
    bool open;  // window
    int depth;
    bool probed;
  };
  const std::vector<row> rows = {
      {"true", "5", true, 1, true},
      {"true", "5", false, 4, false},
      {"true", "5", false, 5, true},
      {"true", "5", false, 6, true},
      {"true", "0", false, 1, true},  // 0: every depth
      {"false", "5", true, 3, false},
      {"false", "0", false, 6, false},
  };
  const int height = 3;
  for (const row& r : rows) {
    SCOPED_TRACE(std::string("EGTB ") + r.egtb + " EGTB Depth " + r.egtb_depth + (r.open ? " open" : " zero") +
                 " window at depth " + std::to_string(r.depth));
    option_assign("EGTB", r.egtb);
    option_assign("EGTB Depth", r.egtb_depth);
    search_settings_load();
    tt_wipe();
    mock_log = mock_log_record{};
    search_stats_reset();
    board b = tb_board("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    move pv[pv_capacity];
    const int value = r.open ? search_node(b, -30000, 30000, r.depth, height, pv, node_pv)
                             : search_node(b, 0, 1, r.depth, height, pv, node_cut);
    if (r.probed) {
      // The node ends on the probe: mate in one, seen from this height.
      EXPECT_EQ(value, 29999 - height);
      EXPECT_EQ(search_stats.nodes, 1);
      EXPECT_EQ(search_stats.tb_hits, 1);
      EXPECT_EQ(mock_log.probe_calls, 1);
      move m;
      int lower_depth, upper_depth, lower, upper;
      ASSERT_TRUE(tt_probe(b.key, &m, &lower_depth, &upper_depth, &lower, &upper));
      EXPECT_EQ(lower, 29999);
      EXPECT_EQ(upper, 29999);
      EXPECT_EQ(lower_depth, r.depth);
      EXPECT_EQ(upper_depth, r.depth);
    } else {
      EXPECT_GT(search_stats.nodes, 1);
      if (*r.egtb == 'f') {
        EXPECT_EQ(mock_log.probe_calls, 0);
      }
    }
  }
}

TEST_F(NodeProbe, TheQuiescenceSearchNeverProbes) {
  option_assign("EGTB Depth", "0");
  search_settings_load();
  board b = tb_board("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
  move pv[pv_capacity];
  search_node(b, -30000, 30000, 0, 3, pv, node_pv);
  EXPECT_GT(search_stats.nodes, 1);
  EXPECT_EQ(mock_log.table_number_calls, 0);
  EXPECT_EQ(search_stats.tb_hits, 0);
}

}  // namespace

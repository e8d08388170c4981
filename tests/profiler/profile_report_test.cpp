/*
 * Checks the profiler's two text reports, a call tree that follows the node tree and a sorted list
 * of zones, against exact expected text. The fixture's clock is driven by hand through advance and
 * spend, and one tick reads as a microsecond, so every row can be spelled out character by
 * character. Each row is a 40-character name field and 39 characters of calls, self time and total
 * time, with 24 more for bytes in the memory variant. flatReportText and a successful
 * outputReports relink the zone list by self time, while writeFlatReport writes the list in its
 * current order. Reports are only given after update; before that a message takes their place.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "profiler_fixture.h"
#include "run_length.h"

namespace {

// Pads a name to the 40-character name field of every report row; each name passed here is at most
// 40 characters.
std::string field(const std::string& name) { return name + std::string(40 - name.size(), ' '); }

// The header is 40 characters of field plus 39 for the calls (7), self time (16) and total time
// (16) columns, the 79 characters every time-only row has.
const std::string treeHeader = field("call tree") + "  calls       self time      total time";
const std::string flatHeader = field("sorted list") + "  calls       self time      total time";

// Splits on newlines; the reports end without one, so the last row still comes out, and a report's
// row count is its header plus one per node or zone.
std::vector<std::string> rowsOf(const std::string& text) {
  std::vector<std::string> rows;
  std::stringstream stream(text);
  for (std::string row; std::getline(stream, row);) rows.push_back(row);
  return rows;
}

std::string readFile(const std::string& path) {
  // Binary mode, so report and fixture files are compared byte for byte without newline
  // translation.
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string zoneOrder(const ProfileManager& manager) {
  std::string order;
  // Walks the zone list from the root zone's successor; sorting relinks this list, so its order
  // shows what a sort did.
  for (const ProfileZone* zone = manager.rootZone.next; zone != nullptr; zone = zone->next) order += zone->name;
  return order;
}

class ProfileReportTest : public ProfilerTest {
 protected:
  // root { 50 } A { 300 B { 200 } 100 } C { 400 }: 1000 ticks in zones.
  void buildScenario() {
    // A totals 300 + 200 + 100 = 600 ticks with 400 of them its own, the root keeps the 50 spent
    // outside, and the zones hold 1000 together, the base of every percentage.
    manager.enterZone(a);
    advance(300);
    spend(b, 200);
    advance(100);
    manager.leaveZone();
    advance(50);
    spend(c, 400);
    manager.update();
  }

  // The root's total is all 1050 ticks, shown as 1 ms and 105% of the 1000 in zones; each row
  // string after it is the 39 characters that follow the name field.
  const std::string rootRow = field("<unprofiled>") + "    1.0     50 us    5%      1 ms  105%";
  const std::string rowA = "    1.0    400 us   40%    600 us   60%";
  const std::string rowB = "    1.0    200 us   20%    200 us   20%";
  const std::string rowC = "    1.0    400 us   40%    400 us   40%";
};

TEST_F(ProfileReportTest, CallTreeRowsFollowTheTreeWithTwoBlanksPerLevel) {
  buildScenario();
  const std::string expected = treeHeader + "\n" + rootRow + "\n" + field("  A") + rowA + "\n" +
                               field("    B") + rowB + "\n" + field("  C") + rowC;
  EXPECT_EQ(treeReportText(manager), expected);
  // The buffer for N rows holds the text plus its terminating zero, so its size is one more than
  // the report's length.
  EXPECT_EQ(expected.size(), reportBufferSize(manager.nodeCount) - 1);
  EXPECT_EQ(zoneOrder(manager), "ABC");  // the call tree does not sort
}

TEST_F(ProfileReportTest, SortedListOrdersZonesBySelfTime) {
  buildScenario();
  const std::string expected = flatHeader + "\n" + rootRow + "\n" + field("C") + rowC + "\n" + field("A") + rowA +
                               "\n" + field("B") + rowB;
  EXPECT_EQ(flatReportText(manager), expected);
  // Producing the sorted list relinks the zones by self time; A and C tie at 400 and come out C
  // first here, and B, the smallest, becomes the tail.
  EXPECT_EQ(zoneOrder(manager), "CAB");
  EXPECT_EQ(manager.zoneTail, &b.zone);
}

TEST_F(ProfileReportTest, WritersFillExactlyTheirBuffer) {
  buildScenario();
  // Filled with 'x' so that a missing terminator or a short write shows at the last byte; the tree
  // buffer is sized by nodes, the flat one by zones.
  std::vector<char> tree(reportBufferSize(manager.nodeCount), 'x');
  writeTreeReport(manager, tree.data());
  EXPECT_EQ(tree.back(), '\0');
  EXPECT_EQ(std::string(tree.data()), treeReportText(manager));

  std::vector<char> flat(reportBufferSize(manager.zoneCount), 'x');
  writeFlatReport(manager, flat.data());
  EXPECT_EQ(flat.back(), '\0');
  EXPECT_EQ(rowsOf(flat.data())[2], field("A") + rowA);  // list order: writing does not sort
}

TEST_F(ProfileReportTest, RootAloneAfterClearIsTwoRows) {
  buildScenario();
  manager.clear();
  // With damping at zero, the figures shown are those of this one update: 250 ticks at the root
  // and none in zones.
  manager.damping = 0.0f;
  advance(250);
  manager.update();
  const std::string text = treeReportText(manager);
  // No time inside zones: the percentages divide by zero.
  EXPECT_EQ(text, treeHeader + "\n" + field("<unprofiled>") + "    1.0    250 us  inf%    250 us  inf%");
  // Header, newline and one row: 79 + 1 + 79.
  EXPECT_EQ(text.size(), 159u);
}

TEST_F(ProfileReportTest, LongNamesAreCutToTheField) {
  const std::string longName = "ThisZoneNameIsFortyFiveCharactersLongForSure";
  // Pins the length the cut below relies on: name45 is 45 characters, five past the field.
  ASSERT_EQ(longName.size(), 44u);
  const std::string name45 = longName + "!";
  ZoneSite site(name45.c_str());
  spend(site, 10);
  manager.update();
  const std::vector<std::string> rows = rowsOf(flatReportText(manager));
  ASSERT_EQ(rows.size(), 3u);
  // The rows are header, root and the zone; the name keeps its first 40 characters and the columns
  // start where they always do.
  EXPECT_EQ(rows[2], name45.substr(0, 40) + "    1.0     10 us  100%     10 us  100%");

  // A number wider than its field is written compactly; the columns stay.
  site.zone.data.calls.average = 1234567.0f;
  std::vector<char> buffer(reportBufferSize(manager.zoneCount));
  writeFlatReport(manager, buffer.data());
  // In the 7-character calls field, 1234567 shrinks to three significant digits with an M suffix.
  EXPECT_EQ(rowsOf(buffer.data())[2], name45.substr(0, 40) + "  1.23M     10 us  100%     10 us  100%");
  manager.releaseNodes();
}

// Every call average, however large, keeps the columns after it in place, in
// both reports.
TEST_F(ProfileReportTest, CallAveragesKeepEveryColumnInPlace) {
  buildScenario();
  // The tree report reads the node's averages and the sorted list reads the zone's, so each case
  // sets both.
  ProfileNode* nodeA = manager.rootNode.firstChild;
  ASSERT_EQ(nodeA->zone, &a.zone);
  struct Case {
    float calls;
    const char* field;
  } cases[] = {{0.5f, "   0.5"},      {9999.9f, "9999.9"}, {32800.0f, " 32.8k"}, {999999.0f, " 1.00M"},
               {8310000.0f, " 8.31M"}, {1e12f, " 1.00T"},   {4.2e9f, " 4.20G"}};
  for (const Case& test : cases) {
    nodeA->data.calls.average = test.calls;
    a.zone.data.calls.average = test.calls;
    // rowA.substr(7) drops the 7-character calls field; a blank plus the 6-character figure must
    // fill it exactly, from 0.5 kept as is up to 1e12 written as 1.00T.
    const std::string expected = " " + std::string(test.field) + rowA.substr(7);
    const std::vector<std::string> tree = rowsOf(treeReportText(manager));
    const std::vector<std::string> flat = rowsOf(flatReportText(manager));
    ASSERT_EQ(tree.size(), 5u);
    ASSERT_EQ(flat.size(), 5u);
    EXPECT_EQ(tree[2], field("  A") + expected) << test.calls;
    // A and C tie on self time, so their order changes from sort to sort.
    const auto rowOfA = std::find_if(flat.begin(), flat.end(), [](const std::string& row) { return row[0] == 'A'; });
    ASSERT_NE(rowOfA, flat.end());
    EXPECT_EQ(*rowOfA, field("A") + expected) << test.calls;
    EXPECT_EQ(tree[3], field("    B") + rowB) << "the next row is untouched";
  }
}

// Times of whole days and shares far above 100% (a root with little time in
// zones) are compacted the same way.
TEST_F(ProfileReportTest, HugeTimesAndSharesKeepTheirColumns) {
  buildScenario();
  // C is the root's last child and has no children, so its total follows the self time set here,
  // while the 1000 ticks the shares divide by stay: 4e5 ticks read 400 ms and 40 000%, written
  // 40k%.
  ProfileNode* nodeC = manager.rootNode.lastChild;
  ASSERT_EQ(nodeC->zone, &c.zone);
  struct Case {
    float selfTicks;
    const char* row;
  } cases[] = {
      {400.0f, "    1.0    400 us   40%    400 us   40%"},
      {4e5f, "    1.0    400 ms  40k%    400 ms  40k%"},
      {4e6f, "    1.0      4 s  400k%      4 s  400k%"},
      {4e8f, "    1.0    400 s   40M%    400 s   40M%"},
      {1e13f, "    1.0  10.0M s  1.0T%  10.0M s  1.0T%"},
  };
  for (const Case& test : cases) {
    nodeC->data.selfTime.average = test.selfTicks;
    const std::vector<std::string> rows = rowsOf(treeReportText(manager));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4], field("  C") + test.row) << test.selfTicks;
  }
}

TEST_F(ProfileReportTest, DeepNamesShiftOutOfTheField) {
  std::vector<std::string> names;
  // Each level indents two more blanks: Level19 starts at column 38 and keeps only "Le", and from
  // depth 20 on the name lies wholly past the field.
  for (int i = 1; i <= 22; ++i) names.push_back("Level" + std::to_string(i));
  std::vector<std::unique_ptr<ZoneSite>> sites;
  for (const std::string& name : names) {
    sites.push_back(std::make_unique<ZoneSite>(name.c_str()));
    manager.enterZone(*sites.back());
  }
  for (size_t i = 0; i < sites.size(); ++i) manager.leaveZone();
  manager.update();
  const std::vector<std::string> rows = rowsOf(treeReportText(manager));
  ASSERT_EQ(rows.size(), 24u);
  struct Case {
    int depth;
    std::string nameField;
  } cases[] = {{1, field("  Level1")},
               {19, std::string(38, ' ') + "Le"},
               {20, std::string(40, ' ')},
               {21, std::string(40, ' ')},
               {22, std::string(40, ' ')}};
  for (const Case& test : cases) {
    // Row 0 is the header and row 1 the root, so depth d is row d + 1; every row stays 79
    // characters however deep.
    const std::string& row = rows[size_t(test.depth) + 1];
    EXPECT_EQ(row.substr(0, 41), test.nameField + " ") << test.depth;
    EXPECT_EQ(row.size(), 79u);
  }
  manager.releaseNodes();
}

// A 12 000-deep mutual recursion of a 45-character and a one-character zone
// under zone A, with time spent on the way down and in a leaf at the bottom.
// The fixture is the report as it was when every name field was formatted at
// its full indentation and then cut; the text must not change by a byte.
TEST_F(ProfileReportTest, DeepRecursionReportMatchesItsFixture) {
  ZoneSite longName{"RecursiveDescentWithAFortyFiveCharacterName!!"};
  ZoneSite shortName{"q"};
  ZoneSite leaf{"Leaf"};
  manager.enterZone(a);
  // Odd levels enter the long name and even ones the short one; only the first 30 levels advance
  // the clock, each by its level number.
  for (int level = 1; level <= 12000; ++level) {
    manager.enterZone(level % 2 == 1 ? longName : shortName);
    if (level <= 30) advance(uint64_t(level));
  }
  spend(leaf, 5000);
  // spend has already left the leaf, so 12 001 leaves close the recursion and A.
  for (int level = 0; level <= 12000; ++level) manager.leaveZone();
  advance(7);
  manager.update();
  const std::string text = treeReportText(manager);
  // The nodes are the root, A, 12 000 recursion levels and the leaf: 12003.
  ASSERT_EQ(text.size(), reportBufferSize(12003) - 1);
  // The report is run-length encoded before it is compared with the fixture file's content.
  EXPECT_EQ(EncodeRunLength(text), readFile(TEST_FIXTURES "/deep_recursion_report.txt"));
  manager.releaseNodes();
}

TEST_F(ProfileReportTest, TimeUnitsSwitchAboveEachThreshold) {
  // A: all its time is in B; B: exactly the rate; C: above the rate; D: in ms.
  manager.enterZone(a);
  // The zones hold 4 001 600 ticks: B's 1 000 000 is 25% and, not above the seconds threshold,
  // reads 1000 ms; C's 3 000 000 reads 3 s; D's 1600 rounds to 2 ms and 0%.
  spend(b, 1000000);
  manager.leaveZone();
  spend(c, 3000000);
  spend(d, 1600);
  manager.update();
  const std::vector<std::string> rows = rowsOf(treeReportText(manager));
  ASSERT_EQ(rows.size(), 6u);
  // The self column spans characters 48 to 62 and the total column 64 to 78, after the
  // 40-character name, a blank, the 7-character calls and another blank.
  auto selfPart = [](const std::string& row) { return row.substr(48, 15); };
  auto totalPart = [](const std::string& row) { return row.substr(64, 15); };
  EXPECT_EQ(selfPart(rows[2]), "     0 ns    0%");
  EXPECT_EQ(totalPart(rows[2]), "  1000 ms   25%");
  EXPECT_EQ(selfPart(rows[3]), "  1000 ms   25%");
  EXPECT_EQ(selfPart(rows[4]), "     3 s    75%");
  EXPECT_EQ(selfPart(rows[5]), "     2 ms    0%");
  // The root's total of 4 001 600 ticks is above 1 000 000 and so is shown in seconds.
  EXPECT_EQ(totalPart(rows[1]), "     4 s   100%");
}

TEST_F(ProfileReportTest, PickTimeUnitUsesStrictThresholds) {
  struct Case {
    float ticks;
    const char* suffix;
  } cases[] = {{1000001.0f, "s"}, {1000000.0f, "ms"}, {1001.0f, "ms"}, {1000.0f, "us"}, {2.0f, "us"},
               {1.0f, "ns"},      {0.0f, "ns"},       {NAN, "ns"},     {-5.0f, "ns"}};
  // Thresholds are strict: a unit is used only above its threshold, and anything at or below one
  // tick, including zero, NaN and negatives, falls to ns.
  for (const Case& test : cases) EXPECT_STREQ(pickTimeUnit(test.ticks).suffix, test.suffix) << test.ticks;
  // Factors turn ticks into the chosen unit: 1000 for ns and 1e-6 for seconds, one tick being a
  // microsecond.
  EXPECT_FLOAT_EQ(pickTimeUnit(0.0f).factor, 1000.0f);
  EXPECT_FLOAT_EQ(pickTimeUnit(5e6f).factor, 1e-6f);
}

TEST_F(ProfileReportTest, MessagesReplaceTheReports) {
  const std::string notUpdated = "!!! Profile data must first be updated !!!";
  EXPECT_EQ(treeReportText(manager), notUpdated);
  EXPECT_EQ(flatReportText(manager), notUpdated);
  spend(a, 5);
  // Time spent without an update still leaves the reports unavailable.
  EXPECT_EQ(treeReportText(manager), notUpdated);

  ProfileManager unused;
  // A manager updated with no zone ever entered gets the second message.
  unused.update();
  EXPECT_EQ(treeReportText(unused), "!!! No profiles where executed !!!");
  EXPECT_EQ(flatReportText(unused), "!!! No profiles where executed !!!");
  EXPECT_STREQ(unavailableReason(unused), "!!! No profiles where executed !!!");
  unused.releaseNodes();
  manager.update();
  // After an update with zones recorded there is no reason, and the reports are given.
  EXPECT_EQ(unavailableReason(manager), nullptr);
}

TEST_F(ProfileReportTest, TiedZonesMoveOnEverySort) {
  // All four zones have a self time of 7; two sorts in a row swap the halves of the tied list and
  // then restore it, with the tail and its null next kept right.
  for (ZoneSite* site : {&a, &b, &c, &d}) spend(*site, 7);
  manager.update();
  EXPECT_EQ(zoneOrder(manager), "ABCD");
  sortZones(manager);
  EXPECT_EQ(zoneOrder(manager), "CDAB");
  EXPECT_EQ(manager.zoneTail, &b.zone);
  sortZones(manager);
  EXPECT_EQ(zoneOrder(manager), "ABCD");
  EXPECT_EQ(manager.zoneTail, &d.zone);
  EXPECT_EQ(d.zone.next, nullptr);
}

TEST_F(ProfileReportTest, ThreeTiedZonesComeOutReversed) {
  for (ZoneSite* site : {&a, &b, &c}) spend(*site, 7);
  manager.update();
  sortZones(manager);
  EXPECT_EQ(zoneOrder(manager), "CBA");
  EXPECT_EQ(manager.zoneTail, &a.zone);
}

TEST_F(ProfileReportTest, DistinctKeysComeOutLargestFirst) {
  const float keys[] = {3, 9, 1, 7, 5, 8, 2, 6, 4, 10, 0};
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i) names.push_back(std::string(1, char('a' + i)));
  std::vector<std::unique_ptr<ZoneSite>> sites;
  for (int i = 0; i < 11; ++i) {
    sites.push_back(std::make_unique<ZoneSite>(names[size_t(i)].c_str()));
    spend(*sites.back(), 1);
  }
  // The self-time averages are overwritten after the zones exist, and sortZones orders by them
  // directly with no update between; largest first gives j (10), b (9), f (8) down to k (0), the
  // new tail.
  for (int i = 0; i < 11; ++i) sites[size_t(i)]->zone.data.selfTime.average = keys[i];
  sortZones(manager);
  EXPECT_EQ(zoneOrder(manager), "jbfdheiagck");
  EXPECT_EQ(manager.zoneTail, &sites[10]->zone);
  sortZones(manager);  // already in order: unchanged
  EXPECT_EQ(zoneOrder(manager), "jbfdheiagck");
  manager.releaseNodes();
}

TEST_F(ProfileReportTest, SortingOneZoneKeepsIt) {
  spend(a, 1);
  sortZones(manager);
  EXPECT_EQ(zoneOrder(manager), "A");
  EXPECT_EQ(manager.zoneTail, &a.zone);
}

class ReportFileTest : public ProfileReportTest {
 protected:
  void TearDown() override {
    // Removes the report file after each test, so each test starts without it.
    std::remove(path.c_str());
    ProfileReportTest::TearDown();
  }
  const std::string path = ::testing::TempDir() + "profile_report_test.txt";
};

TEST_F(ReportFileTest, WritesSortedListThenCallTree) {
  buildScenario();
  {
    std::ofstream old(path);
    // Content longer than the report; the exact expected text below shows the file is truncated,
    // not overwritten in place.
    old << "older and longer content that must go away\n";
  }
  ASSERT_TRUE(outputReports(manager, path.c_str()));
  const std::string flat = flatHeader + "\n" + rootRow + "\n" + field("C") + rowC + "\n" + field("A") + rowA + "\n" +
                           field("B") + rowB;
  const std::string tree = treeHeader + "\n" + rootRow + "\n" + field("  A") + rowA + "\n" + field("    B") + rowB +
                           "\n" + field("  C") + rowC;
  // The sorted list comes first, then the call tree, each followed by a blank line.
  EXPECT_EQ(readFile(path), flat + "\n\n" + tree + "\n\n");
}

TEST_F(ReportFileTest, WritesTheMessageWhenNoReportCanBeGiven) {
  ASSERT_TRUE(outputReports(manager, path.c_str()));
  // With no report available, the message takes the place of both reports and is written once.
  EXPECT_EQ(readFile(path), "!!! Profile data must first be updated !!!\n\n");
}

TEST_F(ReportFileTest, WritesToStandardOutputWithoutAPath) {
  spend(a, 10);
  manager.update();
  ::testing::internal::CaptureStdout();
  const bool written = outputReports(manager, nullptr);
  std::fflush(stdout);
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(written);
  // A null path sends the same text to standard output.
  EXPECT_EQ(output, flatReportText(manager) + "\n\n" + treeReportText(manager) + "\n\n");
}

TEST_F(ReportFileTest, GivesFalseForAFileThatCannotBeOpened) {
  buildScenario();
  const std::string missing = ::testing::TempDir() + "no-such-directory/report.txt";
  ::testing::internal::CaptureStdout();
  // The directory does not exist, so opening fails: the result is false, nothing is printed
  // instead, and the zone list is left unsorted.
  EXPECT_FALSE(outputReports(manager, missing.c_str()));
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(zoneOrder(manager), "ABC");  // nothing was sorted either
}

// A memory column as the report writes it: a blank, the figure in 8, a blank,
// the unit in 2.
std::string memoryColumn(const std::string& figure, const std::string& unit) {
  // Each column is 12 characters: the figure right-aligned in 8 and the unit left-aligned in 2, so
  // B gets a trailing blank.
  return " " + std::string(8 - figure.size(), ' ') + figure + " " + unit + std::string(2 - unit.size(), ' ');
}

// Two 12-character memory columns, making each memory row 79 + 24 = 103 characters.
const std::string memoryHeader = "  self alloc total alloc";

class MemoryReportTest : public ProfileReportTest {
 protected:
  // The time scenario, with A allocating 1 MiB itself, B below it 1536 bytes
  // and C 512; the root nothing.
  void buildScenarioWithBytes() {
    manager.enterZone(a);
    manager.chargeBytes(1048576);
    advance(300);
    manager.enterZone(b);
    manager.chargeBytes(1536);
    advance(200);
    manager.leaveZone();
    advance(100);
    manager.leaveZone();
    advance(50);
    manager.enterZone(c);
    manager.chargeBytes(512);
    advance(400);
    manager.leaveZone();
    manager.update();
  }

  // Total bytes include the children: the root's 1 048 576 + 1536 + 512 = 1 050 624 and A's 1 050
  // 112 both round to 1.00 MB.
  const std::string rootMemory = memoryColumn("0", "B") + memoryColumn("1.00", "MB");
  const std::string memoryA = memoryColumn("1.00", "MB") + memoryColumn("1.00", "MB");
  const std::string memoryB = memoryColumn("1.50", "KB") + memoryColumn("1.50", "KB");
  const std::string memoryC = memoryColumn("512", "B") + memoryColumn("512", "B");
};

TEST_F(MemoryReportTest, CallTreeAddsSelfAndTotalBytesAfterTheTimeColumns) {
  buildScenarioWithBytes();
  const std::string expected = treeHeader + memoryHeader + "\n" + rootRow + rootMemory + "\n" + field("  A") + rowA +
                               memoryA + "\n" + field("    B") + rowB + memoryB + "\n" + field("  C") + rowC +
                               memoryC;
  const std::string text = treeReportText(manager, ReportColumns::TimeAndMemory);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.size(), reportBufferSize(manager.nodeCount, ReportColumns::TimeAndMemory) - 1);
  for (const std::string& row : rowsOf(text)) EXPECT_EQ(row.size(), 103u) << row;
}

TEST_F(MemoryReportTest, TimeColumnsAreTheTimeReportsByteForByte) {
  buildScenarioWithBytes();
  const std::vector<std::string> timeRows = rowsOf(treeReportText(manager));
  const std::vector<std::string> memoryRows = rowsOf(treeReportText(manager, ReportColumns::TimeAndMemory));
  ASSERT_EQ(memoryRows.size(), timeRows.size());
  // The first 79 characters of every memory row are the time report's row.
  for (size_t i = 0; i < timeRows.size(); ++i) EXPECT_EQ(memoryRows[i].substr(0, 79), timeRows[i]);

  // The sorted list orders by self time as the time list does (A and C tie,
  // so their order is not checked here).
  const std::vector<std::string> flatRows = rowsOf(flatReportText(manager, ReportColumns::TimeAndMemory));
  ASSERT_EQ(flatRows.size(), 5u);
  EXPECT_EQ(flatRows[0], flatHeader + memoryHeader);
  EXPECT_EQ(flatRows[1], rootRow + rootMemory);
  EXPECT_EQ(flatRows[4], field("B") + rowB + memoryB);
  const std::string rowOfA = field("A") + rowA + memoryA;
  EXPECT_TRUE(flatRows[2] == rowOfA || flatRows[3] == rowOfA) << flatRows[2] << "\n" << flatRows[3];
}

TEST_F(MemoryReportTest, WithoutAllocationsEveryFigureIsZeroBytes) {
  buildScenario();
  const std::vector<std::string> rows = rowsOf(treeReportText(manager, ReportColumns::TimeAndMemory));
  // Past the time columns, every row but the header shows zero bytes in both columns.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(79), memoryColumn("0", "B") + memoryColumn("0", "B"));
}

TEST_F(MemoryReportTest, ByteUnitsAndFiguresKeepThreeSignificantDigits) {
  struct Case {
    float bytes;
    const char* column;
  };
  // Units step by 1024: below 1024 the figure is whole bytes, 10752 is 10.5 KB, 126361.6 is 123.4
  // KB shown as 123, 1048575 rounds to 1024 KB, and GB is the largest unit, so 5e12 reads 4657 GB.
  const Case cases[] = {
      {0.0f, "0 B"},           {1023.4f, "1023 B"},      {1024.0f, "1.00 KB"},     {10752.0f, "10.5 KB"},
      {126361.6f, "123 KB"},   {1048575.0f, "1024 KB"},  {1048576.0f, "1.00 MB"},  {1073741824.0f, "1.00 GB"},
      {5.0e12f, "4657 GB"},    {std::nanf(""), "nan B"},
  };
  for (const Case& test : cases) {
    // Each case starts from cleared data, then overwrites A's byte averages after the update; A's
    // row is the last of the sorted list.
    manager.clear();
    spend(a, 1);
    manager.update();
    a.zone.data.selfBytes.average = test.bytes;
    a.zone.data.childBytes.average = 0.0f;
    const std::vector<std::string> rows = rowsOf(flatReportText(manager, ReportColumns::TimeAndMemory));
    const std::string text = test.column;
    const size_t blank = text.find(' ');
    // Only the self alloc column, characters 79 to 90, is compared; the case text splits at its
    // blank into figure and unit.
    EXPECT_EQ(rows.back().substr(79, 12), memoryColumn(text.substr(0, blank), text.substr(blank + 1))) << test.bytes;
  }
}

TEST_F(ReportFileTest, MemoryVariantWritesBothReportsWithTheMemoryColumns) {
  buildScenario();
  ASSERT_TRUE(outputReports(manager, path.c_str(), ReportColumns::TimeAndMemory));
  // buildScenario charges no bytes, so every row's memory columns are zero.
  const std::string none = memoryColumn("0", "B") + memoryColumn("0", "B");
  const std::string flat = flatHeader + memoryHeader + "\n" + rootRow + none + "\n" + field("C") + rowC + none +
                           "\n" + field("A") + rowA + none + "\n" + field("B") + rowB + none;
  EXPECT_EQ(readFile(path), flat + "\n\n" + treeReportText(manager, ReportColumns::TimeAndMemory) + "\n\n");
}

}  // namespace

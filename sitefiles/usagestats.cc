/*
 * Tallies door visits fed in one log line at a time: names are turned into small indexes, each
 * counted visit adds to its group's row, and its minutes are kept aside for the medians.
 * UsageStatsBegin comes first, then UsageStatsLine for the lines, then UsageStatsFinish before any
 * row is read, because the medians and the row order exist only after it. All calls work on one
 * static state, so a new reading replaces the last one. A table that fills up sets its flag in the
 * totals, and counting goes on without the new entry.
 */
#include "sitefiles/usagestats.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Both slot counts must stay powers of two, since probes wrap with a mask, and above their limits,
// since a search for an absent key ends only at an empty slot.
constexpr uint32_t kKeySlots = 1u << 18;   // under 40% full at UsageKeysMax
constexpr uint32_t kPairSlots = 1u << 21;  // under 50% full at UsagePairsMax
constexpr size_t kPoolSize = 16u << 20;    // the keys' bytes: UsageKeysMax of 160 on average

// Names interned in a table of open addressing: a key's index stands for it everywhere else.
// A slot holds all a probe needs, so that a lookup touches the slot and the key's bytes only.
struct KeySlot {
  uint32_t hash;
  uint32_t offset;  // in the pool
  uint32_t index;   // + 1; 0: an empty slot
  uint32_t length;
};

struct KeyTable {
  KeySlot slots[kKeySlots];
  struct {
    uint32_t offset;
    uint32_t length;
  } key[UsageKeysMax];
  uint32_t count;
};

KeyTable callerKeys, doorKeys, groupKeys;
// Shared by the three key tables, so long names in one leave less room for the others. It never
// moves, which lets rows point straight into it.
char pool[kPoolSize];
size_t poolUsed;

uint64_t pairSlots[kPairSlots];  // 0 empty, else (group + 1) << 32 | other
uint32_t pairCount;
// Pairs whose first member is one of the first few keys (doors, nodes, hours: nearly all) are
// bits: a door's callers stay in the cache where a table of pairs would not.
constexpr uint32_t kBitRows = 256;
constexpr uint32_t kBitWords = (UsageKeysMax + 63) / 64;
uint64_t pairBits[kBitRows][kBitWords];

// Entry v of visitGroup and of visitMinutes describe the same visit.
uint32_t visitGroup[UsageVisitsMax];
uint16_t visitMinutes[UsageVisitsMax];
uint16_t sortedMinutes[UsageVisitsMax];
uint32_t visitCount;

UsageRow rows[UsageKeysMax];
uint32_t order[UsageKeysMax];
// After UsageStatsFinish, group g's minutes lie in sortedMinutes from groupStart[g] up to, not
// including, groupStart[g + 1]; hence the extra entry.
uint32_t groupStart[UsageKeysMax + 1];

UsageQuery query;
UsageTotals totals;

// Eight bytes a step, mixed by multiplication: names are short, and millions are hashed.
uint32_t Hash(const char* text, size_t length) {
  // The length is mixed in because the tail is padded with zeros: without it, names differing only
  // in trailing zero bytes would hash alike.
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, text + i, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  uint64_t tail = 0;
  memcpy(&tail, text + i, length - i);
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<uint32_t>(hash ^ (hash >> 29));
}

// The key's index, interned when new; false when the table or the pool is full.
bool Intern(KeyTable* table, const char* text, size_t length, uint32_t* index) {
  uint32_t hash = Hash(text, length);
  uint32_t slot = hash & (kKeySlots - 1);
  for (;; slot = (slot + 1) & (kKeySlots - 1)) {
    const KeySlot& held = table->slots[slot];
    if (held.index == 0) break;
    // Hash and length are compared first, so the pool is read only for a likely match.
    if (held.hash == hash && held.length == length &&
        memcmp(pool + held.offset, text, length) == 0) {
      *index = held.index - 1;
      return true;
    }
  }
  // Tested only once the search has failed: a name already held is still found when the table or
  // the pool is full.
  if (table->count == UsageKeysMax || poolUsed + length > kPoolSize) {
    totals.keysFull = true;
    return false;
  }
  uint32_t i = table->count++;
  memcpy(pool + poolUsed, text, length);
  auto offset = static_cast<uint32_t>(poolUsed);
  table->key[i] = {offset, static_cast<uint32_t>(length)};
  table->slots[slot] = {hash, offset, i + 1, static_cast<uint32_t>(length)};
  poolUsed += length;
  *index = i;
  return true;
}

// True when the pair is new.
bool AddPair(uint32_t group, uint32_t other) {
  if (group < kBitRows) {
    // For example, other 70 is bit 6 of word 1.
    uint64_t bit = 1ull << (other % 64);
    uint64_t& word = pairBits[group][other / 64];
    bool fresh = (word & bit) == 0;
    word |= bit;
    return fresh;
  }
  uint64_t key = (static_cast<uint64_t>(group) + 1) << 32 | other;
  uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
  // The shift by 43 leaves the top 21 bits, exactly the range of kPairSlots; a change to one needs
  // a change to the other.
  auto slot = static_cast<uint32_t>(mixed >> 43) & (kPairSlots - 1);
  for (;; slot = (slot + 1) & (kPairSlots - 1)) {
    if (pairSlots[slot] == key) return false;
    if (pairSlots[slot] == 0) break;
  }
  // A known pair has already returned above, so the flag means that a new pair really was dropped.
  if (pairCount == UsagePairsMax) {
    totals.pairsFull = true;
    return false;
  }
  ++pairCount;
  pairSlots[slot] = key;
  return true;
}

bool Digits(const char* text, size_t length, size_t most) {
  if (length == 0 || length > most) return false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Checks nothing itself: callers pass only digits, at most nine here, so the value cannot
// overflow.
uint64_t Number(const char* text, size_t length) {
  uint64_t value = 0;
  for (size_t i = 0; i < length; ++i) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  return value;
}

// YYYY-MM-DDTHH:MM:SS, with or without what follows.
bool IsTime(const char* text, size_t length) {
  static constexpr char kForm[] = "dddd-dd-ddTdd:dd:dd";
  if (length < sizeof kForm - 1) return false;
  for (size_t i = 0; i < sizeof kForm - 1; ++i) {
    if (kForm[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != kForm[i]) return false;
  }
  return true;
}

bool IsEnd(const char* text, size_t length) {
  for (const char* end : {"returned", "hang-up", "time-out"}) {
    if (length == strlen(end) && memcmp(text, end, length) == 0) return true;
  }
  return false;
}

// Byte order, with a key before any longer one it begins: "Door 1" comes before "Door 10".
bool KeyBefore(const UsageRow& a, const UsageRow& b) {
  int c = memcmp(a.key, b.key, std::min(a.keyLength, b.keyLength));
  return c != 0 ? c < 0 : a.keyLength < b.keyLength;
}

}  // namespace

bool UsageIsDate(const char* text) {
  static constexpr char kForm[] = "dddd-dd-dd";
  if (strlen(text) != sizeof kForm - 1) return false;
  for (size_t i = 0; i < sizeof kForm - 1; ++i) {
    if (kForm[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != kForm[i]) return false;
  }
  return true;
}

void UsageStatsBegin(const UsageQuery& q) {
  query = q;
  totals = UsageTotals{};
  for (KeyTable* table : {&callerKeys, &doorKeys, &groupKeys}) {
    memset(table->slots, 0, sizeof table->slots);
    table->count = 0;
  }
  poolUsed = 0;
  memset(pairSlots, 0, sizeof pairSlots);
  memset(pairBits, 0, sizeof pairBits);
  pairCount = 0;
  visitCount = 0;
  // UsageStatsLine takes zero visits as the sign of a row not yet set up, so old counts must go.
  memset(rows, 0, sizeof rows);
}

bool UsageStatsLine(const char* line, size_t length) {
  ++totals.linesRead;
  const char* field[8];
  size_t size[8];
  const char* p = line;
  const char* end = line + length;
  // The eighth field runs to the end of the line, so a surplus tab lands in it and makes IsEnd
  // fail.
  for (int i = 0; i < 8; ++i) {
    const char* tab =
        i < 7 ? static_cast<const char*>(memchr(p, '\t', static_cast<size_t>(end - p))) : end;
    if (!tab) {
      ++totals.linesUnreadable;
      return false;
    }
    field[i] = p;
    size[i] = static_cast<size_t>(tab - p);
    p = tab + 1;
  }
  // IsTime has to come before the hour is read, as it proves that those bytes exist and are
  // digits. The hour's limit keeps it inside hourVisits.
  if (!IsTime(field[0], size[0]) || !Digits(field[1], size[1], 5) ||
      !Digits(field[3], size[3], 5) || !Digits(field[4], size[4], 3) ||
      !Digits(field[6], size[6], 9) || !IsEnd(field[7], size[7]) || Number(field[0] + 11, 2) > 23) {
    ++totals.linesUnreadable;
    return false;
  }
  const char* day = field[0];
  // Year, month and day have fixed widths, so comparing bytes compares dates. A line outside the
  // range is still a readable one, hence true.
  if ((query.since[0] && memcmp(day, query.since, 10) < 0) ||
      (query.until[0] && memcmp(day, query.until, 10) > 0)) {
    return true;
  }
  uint64_t minutes = Number(field[6], size[6]);
  ++totals.visits;
  totals.minutes += minutes;
  ++totals.hourVisits[Number(day + 11, 2)];
  // The lines need not be in date order. An empty first must be tested for, while an empty last is
  // below any digit already.
  if (!totals.first[0] || memcmp(day, totals.first, 10) < 0) memcpy(totals.first, day, 10);
  if (memcmp(day, totals.last, 10) > 0) memcpy(totals.last, day, 10);

  uint32_t caller = 0, door = 0, group = 0;
  // Callers are interned whatever the grouping, because the totals report how many there are.
  bool callerKnown = Intern(&callerKeys, field[2], size[2], &caller);
  bool doorKnown = Intern(&doorKeys, field[5], size[5], &door);
  bool groupKnown;
  switch (query.by) {
    case UsageGroup::Door:
      group = door;
      groupKnown = doorKnown;
      break;
    case UsageGroup::Caller:
      group = caller;
      groupKnown = callerKnown;
      break;
    case UsageGroup::Node:
      groupKnown = Intern(&groupKeys, field[1], size[1], &group);
      break;
    case UsageGroup::Hour:
      groupKnown = Intern(&groupKeys, day + 11, 2, &group);
      break;
    default:
      groupKnown = Intern(&groupKeys, day, 10, &group);
      break;
  }
  if (!groupKnown) return true;  // in the totals, in no row
  UsageRow& row = rows[group];
  const KeyTable& keys = query.by == UsageGroup::Door     ? doorKeys
                         : query.by == UsageGroup::Caller ? callerKeys
                                                          : groupKeys;
  // The first visit sets the key; the counts start from zero.
  if (row.visits == 0)
    row = UsageRow{pool + keys.key[group].offset, keys.key[group].length, 0, 0, 0, 0};
  ++row.visits;
  row.minutes += minutes;
  // By caller the pair is the door and the caller, the same pair as by door: the door first,
  // for the bits.
  bool byCaller = query.by == UsageGroup::Caller;
  // A name that found no room has no index to pair, so the visit counts in the row but not in
  // distinct.
  if ((byCaller ? doorKnown : callerKnown) &&
      (byCaller ? AddPair(door, caller) : AddPair(group, caller))) {
    ++row.distinct;
  }
  if (visitCount == UsageVisitsMax) {
    totals.visitsFull = true;
  } else {
    visitGroup[visitCount] = group;
    // Capped at 65535 for the median only; the sums above took the full value.
    visitMinutes[visitCount] = static_cast<uint16_t>(std::min<uint64_t>(minutes, UINT16_MAX));
    ++visitCount;
  }
  return true;
}

void UsageStatsFinish() {
  const KeyTable& keys = query.by == UsageGroup::Door     ? doorKeys
                         : query.by == UsageGroup::Caller ? callerKeys
                                                          : groupKeys;
  uint32_t count = keys.count;
  totals.callers = callerKeys.count;
  // The visits' minutes, group by group, then each group's middle.
  memset(groupStart, 0, sizeof groupStart[0] * (count + 1));
  // A counting sort. Visits of groups 0, 1, 0 give counts 0, 2, 1 and then starts 0, 2, 3; placing
  // the minutes moves these to 2, 3, 3, and the shift back restores 0, 2, 3.
  for (uint32_t v = 0; v < visitCount; ++v) ++groupStart[visitGroup[v] + 1];
  for (uint32_t g = 0; g < count; ++g) groupStart[g + 1] += groupStart[g];
  for (uint32_t v = 0; v < visitCount; ++v) {
    sortedMinutes[groupStart[visitGroup[v]]++] = visitMinutes[v];
  }
  // Each start moved to its group's end: the group before's end is its start.
  for (uint32_t g = count; g > 0; --g) groupStart[g] = groupStart[g - 1];
  groupStart[0] = 0;
  for (uint32_t g = 0; g < count; ++g) {
    uint16_t* first = sortedMinutes + groupStart[g];
    uint32_t n = groupStart[g + 1] - groupStart[g];
    // Happens when all of a group's visits came after the visit arrays were full.
    if (n == 0) {
      rows[g].medianTwice = 0;
      continue;
    }
    // With 10, 12, 13 and 40, middle is the third: upper is 13, lower the largest before it, 12,
    // and the sum 25 stands for 12.5. An odd count doubles its middle value.
    uint16_t* middle = first + n / 2;
    std::nth_element(first, middle, first + n);
    uint32_t upper = *middle;
    uint32_t lower = n % 2 ? upper : *std::max_element(first, middle);
    rows[g].medianTwice = upper + lower;
  }
  for (uint32_t g = 0; g < count; ++g) order[g] = g;
  UsageGroup by = query.by;
  std::sort(order, order + count, [by](uint32_t a, uint32_t b) {
    const UsageRow& x = rows[a];
    const UsageRow& y = rows[b];
    if (by == UsageGroup::Hour || by == UsageGroup::Day) return KeyBefore(x, y);
    if (by == UsageGroup::Node) {
      // Fewer digits first puts node 2 before node 10, which byte order alone would not.
      if (x.keyLength != y.keyLength) return x.keyLength < y.keyLength;
      return KeyBefore(x, y);
    }
    if (x.visits != y.visits) return x.visits > y.visits;
    // Keys are distinct, so equal visit counts still give a fixed order.
    return KeyBefore(x, y);
  });
}

int UsageStatsRowCount() {
  const KeyTable& keys = query.by == UsageGroup::Door     ? doorKeys
                         : query.by == UsageGroup::Caller ? callerKeys
                                                          : groupKeys;
  return static_cast<int>(keys.count);
}

// The index is a place in the sorted order, from 0 to below UsageStatsRowCount, not a key's index.
const UsageRow& UsageStatsRowAt(int index) {
  return rows[order[index]];
}

const UsageTotals& UsageStatsTotals() {
  return totals;
}

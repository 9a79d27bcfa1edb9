// A synthetic licence dump in the public layout, for measuring the import
// at full size where the real dump cannot be fetched.  Every value comes
// from the licence's number, so one count always gives the same files.
#include "synth/synthetic_dump.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commit/pending_files.h"
#include "system/paths.h"
#include "synth/call_space.h"

namespace talven::tools {

namespace {

// Licence n gets call n of the US call space, stepped by a stride coprime
// to the space's size (2^2 * 3 * 5 * 13 * 19 * 31 * 37), so that every
// call is given once and neighbouring licences get unrelated calls.
constexpr uint64_t kStride = 1000003;

std::string call_number(const CallSpace& space, int64_t n) {
  const uint64_t size = space.size();
  return space.call(static_cast<uint64_t>(n) % size * kStride % size);
}

const char* kFirstNames[] = {"JOHN", "MARY", "ROBERT", "PATRICIA", "MICHAEL", "LINDA",
                             "WILLIAM", "BARBARA", "DAVID", "SUSAN", "RICHARD", "JESSICA"};
// Windows-1252, as the real files: 0xD1 is N with a tilde, 0x92 the
// typographic apostrophe.
const char* kLastNames[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA",
                            "MILLER", "DAVIS", "RODRIGUEZ", "MARTINEZ", "HERNANDEZ",
                            "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON", "THOMAS",
                            "MU\xD1OZ", "O\x92" "BRIEN", "IBA\xD1" "EZ"};
const char* kStreets[] = {"MAIN ST", "OAK AVE", "PINE RD", "MAPLE DR", "CEDAR LN",
                          "ELM ST", "WASHINGTON BLVD", "LAKE VIEW TER"};
const char* kCities[] = {"SPRINGFIELD", "RIVERSIDE", "FRANKLIN", "GREENVILLE", "FAIRVIEW",
                         "MADISON", "CLINTON", "SALEM"};
const char* kStates[] = {"CA", "TX", "FL", "NY", "PA", "OH", "WA", "AZ", "CT", "ME"};
const char kClasses[] = "EEGTTTTAPN";

template <size_t N>
const char* pick(const char* const (&list)[N], int64_t n) {
  return list[static_cast<size_t>(n % static_cast<int64_t>(N))];
}

// The dump's own date, day 3360 of that calendar (01/01/2026): no active
// licence expires before it, and the licences in their grace period expired
// in the two years before.
constexpr int64_t kDumpDay = 10 * 12 * 28;
constexpr const char* kCountsDate = "File Creation Date: Thu Jan  1 08:00:00 EST 2026";

std::string date_text(int64_t day_number) {
  // day_number counts days from 01/01/2016 in a calendar of 28-day months
  // (every date exists, and the grant dates spread over the years).
  int64_t year = 2016 + day_number / (12 * 28);
  int64_t month = 1 + day_number / 28 % 12;
  int64_t day = 1 + day_number % 28;
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", static_cast<int>(month),
                static_cast<int>(day), static_cast<int>(year));
  return text;
}

// One file of the dump being written, its records, and its line feeds
// (those of the line breaks inside values too) for the counts member.
struct Output {
  PendingFile* file = nullptr;
  int64_t lines = 0;
  int64_t feeds = 0;
  void line(const std::string& text) {
    PendingFiles::write(*file, text);
    PendingFiles::write(*file, "\r\n");
    ++lines;
    feeds += 1 + std::count(text.begin(), text.end(), '\n');
  }
};

// Appends `count` empty fields (the dump's unused columns).
std::string empty_fields(int count) { return std::string(static_cast<size_t>(count), '|'); }

struct Holder {
  int64_t system_id;
  std::string call;
  char status;
  int64_t grant_day;
  int64_t expiry_day;
  int64_t person;  // chooses names and address
  bool club;
  std::string previous_call;
  char operator_class;
  char previous_class;
};

void write_holder(const Holder& h, Output& hd, Output& am, Output& en) {
  std::string id = std::to_string(h.system_id);
  std::string file_number = std::to_string(4000000 + h.system_id);
  // HD: 51 fields.
  std::string grant = date_text(h.grant_day);
  std::string expiry = date_text(h.expiry_day);
  std::string cancelled = h.status == 'A' ? "" : date_text(h.grant_day + 5 * 12 * 28);
  hd.line("HD|" + id + "|" + file_number + "||" + h.call + "|" + h.status + "|HA|" + grant +
          "|" + expiry + "|" + cancelled + "|||||||||||||||||||||||||||||||||" + grant +
          "|" + grant + empty_fields(7));
  // AM: 18 fields.
  am.line("AM|" + id + "|" + file_number + "||" + h.call + "|" + h.operator_class +
          "|D|" + std::to_string(1 + h.person % 7) + "||||||||" + h.previous_call + "|" +
          (h.previous_call.empty() ? std::string() : std::string(1, h.previous_class)) + "|");
  // EN: 30 fields.
  std::string first, middle, last, suffix, entity;
  if (h.club) {
    entity = std::string(pick(kCities, h.person)) + " AMATEUR RADIO CLUB " +
             std::to_string(h.person % 1000);
  } else {
    first = pick(kFirstNames, h.person / 3);
    middle = std::string(1, static_cast<char>('A' + h.person % 26));
    last = pick(kLastNames, h.person / 7);
    if (h.person % 17 == 0) suffix = "JR";
    entity = last + ", " + first + " " + middle;
  }
  std::string street = std::to_string(1 + h.person % 9999) + " " + pick(kStreets, h.person / 11);
  if (h.person % 7 == 0) {
    // A line break inside the value, as the files write it: CR CR LF; now
    // and then two, with an empty line between.
    const std::string apartment = "APT " + std::to_string(1 + h.person % 40);
    street += h.person % 5001 == 0   ? "\r\r\n\r\r\n" + apartment
              : h.person % 497 == 0 ? "\r\r\n" + apartment
                                    : ", " + apartment;
  }
  std::string po_box;
  if (h.person % 31 == 0) {
    po_box = std::to_string(1 + h.person % 4000);
    street.clear();
  }
  std::string zip = std::to_string(10000 + h.person % 89999);
  if (h.person % 2 == 0) zip += std::to_string(1000 + h.person % 8999);
  const std::string city = pick(kCities, h.person / 13), state = pick(kStates, h.person / 5);
  if (h.person % 25 == 0) {
    // A contact's row before the licensee's own: another name, another
    // address.
    en.line("EN|" + id + "|" + file_number + "||" + h.call + "|CL|L" +
            std::to_string(h.system_id) + "|CONTACT, CARL||||||||||1 AGENT PLAZA|" + city + "|" +
            state + "|" + zip + "||||||||||||");
  }
  // Entity type L for the licensee, a club as well as a person; the
  // applicant type (field 24) tells them apart.
  en.line("EN|" + id + "|" + file_number + "||" + h.call + "|L|L" + std::to_string(h.system_id) +
          "|" + entity + "|" + first + "|" + middle + "|" + last + "|" + suffix + "||||" + street +
          "|" + city + "|" + state + "|" + zip + "|" + po_box + "|||000" +
          std::to_string(h.system_id) + "|" + (h.club ? "B" : "I") + "||||||");
}

}  // namespace

bool write_synthetic_uls_dump(System& system, const std::string& dir, int64_t licences,
                              std::string* error) {
  const CallSpace space(us_call_forms());
  // Written beside their places and switched in together: a failure
  // leaves the dump that was there as it was.
  PendingFiles pending(system);
  Output hd, am, en, counts;
  Output* outputs[3] = {&hd, &am, &en};
  const char* names[3] = {"HD.dat", "AM.dat", "EN.dat"};
  for (int i = 0; i < 3; ++i) {
    outputs[i]->file = pending.open(joined(dir, names[i]), error);
    if (outputs[i]->file == nullptr) return false;
  }
  counts.file = pending.open(joined(dir, "counts"), error);
  if (counts.file == nullptr) return false;
  int64_t system_id = 1000000;
  for (int64_t i = 0; i < licences; ++i) {
    Holder h;
    h.call = call_number(space, i);
    h.person = i * 7919 % 1000003;
    h.club = i % 20 == 11;
    h.operator_class = kClasses[i % 10];
    h.previous_class = kClasses[(i / 10) % 10];
    h.grant_day = i * 37 % kDumpDay;
    h.expiry_day = h.grant_day + kDumpDay;
    if (i % 40 == 5) {
      // A licence still of status A in the two years of grace after its
      // expiry, for a call nobody else holds.
      Holder grace = h;
      grace.system_id = system_id++;
      grace.call = call_number(space, licences + i);
      grace.status = 'A';
      grace.expiry_day = kDumpDay - 1 - i % 700;
      grace.grant_day = grace.expiry_day - 2600;
      grace.person = h.person + 3;
      grace.previous_call.clear();
      write_holder(grace, hd, am, en);
    }
    if (i % 10 == 3) {
      // An older holder of the same call whose licence ended.
      Holder old = h;
      old.system_id = system_id++;
      old.status = "ECT"[i % 3];
      old.grant_day = h.grant_day / 2;
      old.expiry_day = old.grant_day + kDumpDay;
      old.person = h.person + 1;
      write_holder(old, hd, am, en);
    }
    if (has_earlier_grant(i)) {
      // An active licence for the same call granted earlier.
      Holder earlier = h;
      earlier.system_id = system_id++;
      earlier.status = 'A';
      earlier.grant_day = h.grant_day / 3;
      earlier.expiry_day = earlier.grant_day + kDumpDay;
      earlier.person = h.person + 2;
      write_holder(earlier, hd, am, en);
    }
    h.system_id = system_id++;
    h.status = 'A';
    if (i % 6 == 0) {
      h.previous_call = call_number(space, 2 * licences + i);  // held by nobody
    } else if (i % 6 == 3 && i >= 5) {
      h.previous_call = call_number(space, i - 5);  // held by another licence
    }
    write_holder(h, hd, am, en);
    for (Output* out : outputs) {
      if (out->lines % 100000 == 99999) {
        out == &hd ? out->line("HD|" + std::to_string(system_id) + "|cut short")
        : out == &am ? out->line("AM|not a number|x|y|K1XX|E|||||||||||")
                     : out->line("XX|" + std::to_string(system_id) + empty_fields(28));
      }
    }
  }
  // The counts member as `wc -l` writes it, in the weekly file's folder.
  std::string listed = std::string(kCountsDate) + "\r\n";
  for (int i = 0; i < 3; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%8lld /srv/uls/licweekzipdata/%s\r\n",
                  static_cast<long long>(outputs[i]->feeds), names[i]);
    listed += line;
  }
  char total[64];
  std::snprintf(total, sizeof total, "%8lld total\r\n",
                static_cast<long long>(hd.feeds + am.feeds + en.feeds));
  listed += total;
  PendingFiles::write(*counts.file, listed);
  std::vector<std::string> errors;
  if (!pending.commit(errors)) {
    *error = errors.empty() ? dir + ": write error" : errors.front();
    return false;
  }
  return true;
}

}  // namespace talven::tools

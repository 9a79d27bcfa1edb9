#include "synth/synth.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string_view>

#include "book/book_format.h"
#include "commit/pending_files.h"
#include "system/owner.h"
#include "format/call_key.h"
#include "synth/call_space.h"

namespace talven::tools {

namespace {

// ---------------------------------------------------------------- tables

constexpr const char* kLastNames[] = {
    "SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS",
    "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON",
    "THOMAS", "TAYLOR", "MOORE", "JACKSON", "MARTIN", "LEE", "PEREZ", "THOMPSON",
    "WHITE", "HARRIS", "SANCHEZ", "CLARK", "RAMIREZ", "LEWIS", "ROBINSON", "WALKER",
    "YOUNG", "ALLEN", "KING", "WRIGHT", "SCOTT", "TORRES", "NGUYEN", "HILL", "FLORES",
    "GREEN", "ADAMS", "NELSON", "BAKER", "HALL", "RIVERA", "CAMPBELL", "MITCHELL",
    "CARTER", "ROBERTS", "GOMEZ", "PHILLIPS", "EVANS", "TURNER", "DIAZ", "PARKER",
    "CRUZ", "EDWARDS", "COLLINS", "REYES", "STEWART", "MORRIS", "MORALES", "MURPHY",
    "COOK", "ROGERS", "GUTIERREZ", "ORTIZ", "MORGAN", "COOPER", "PETERSON", "BAILEY",
    "REED", "KELLY", "HOWARD", "RAMOS", "KIM", "COX", "WARD", "RICHARDSON", "WATSON",
    "BROOKS", "CHAVEZ", "WOOD", "JAMES", "BENNETT", "GRAY", "MENDOZA", "RUIZ",
    "HUGHES", "PRICE", "ALVAREZ", "CASTILLO", "SANDERS", "PATEL", "MYERS", "LONG",
    "ROSS", "FOSTER", "JIMENEZ", "VANDERHOEVEN", "OSTROWSKI", "MACALLISTER",
    "KOWALCZYK", "SCHWARTZENBERG", "OKONKWO", "FITZPATRICK", "LINDQVIST"};

constexpr const char* kFirstNames[] = {
    "JAMES", "MARY", "ROBERT", "PATRICIA", "JOHN", "JENNIFER", "MICHAEL", "LINDA",
    "DAVID", "ELIZABETH", "WILLIAM", "BARBARA", "RICHARD", "SUSAN", "JOSEPH", "JESSICA",
    "THOMAS", "SARAH", "CHARLES", "KAREN", "CHRISTOPHER", "LISA", "DANIEL", "NANCY",
    "MATTHEW", "BETTY", "ANTHONY", "MARGARET", "MARK", "SANDRA", "DONALD", "ASHLEY",
    "STEVEN", "KIMBERLY", "PAUL", "EMILY", "ANDREW", "DONNA", "JOSHUA", "MICHELLE",
    "KENNETH", "CAROL", "KEVIN", "AMANDA", "BRIAN", "DOROTHY", "GEORGE", "MELISSA",
    "TIMOTHY", "DEBORAH", "RONALD", "STEPHANIE", "EDWARD", "REBECCA", "JASON", "SHARON",
    "JEFFREY", "LAURA", "RYAN", "CYNTHIA", "JACOB", "KATHLEEN", "GARY", "AMY",
    "NICHOLAS", "ANGELA", "ERIC", "SHIRLEY", "JONATHAN", "ANNA", "STEPHEN", "BRENDA",
    "LARRY", "PAMELA", "JUSTIN", "EMMA", "SCOTT", "NICOLE", "BRANDON", "HELEN",
    "BENJAMIN", "SAMANTHA", "SAMUEL", "KATHERINE", "GREGORY", "CHRISTINE", "FRANK",
    "DEBRA", "ALEXANDER", "RACHEL", "RAYMOND", "CAROLYN", "PATRICK", "JANET", "JACK",
    "CATHERINE", "DENNIS", "MARIA", "JERRY", "HEATHER", "BARTHOLOMEW", "GWENDOLYN"};

constexpr const char* kStreetNames[] = {
    "MAIN", "OAK", "PINE", "MAPLE", "CEDAR", "ELM", "WASHINGTON", "LAKE", "HILL",
    "PARK", "WALNUT", "SPRING", "NORTH", "RIDGE", "CHURCH", "WILLOW", "MILL",
    "SUNSET", "RAILROAD", "JACKSON", "CHERRY", "HIGHLAND", "MEADOW", "FOREST",
    "LINCOLN", "JEFFERSON", "MADISON", "FRANKLIN", "MOUNTAIN VIEW", "COUNTRY CLUB",
    "OLD MILL POND", "INDIAN SPRINGS", "SOUTH RIVER", "WHISPERING PINES",
    "MARTIN LUTHER KING JR", "BLUE RIDGE PARKWAY", "STATE ROUTE 9", "COUNTY ROAD 12"};

constexpr const char* kStreetTypes[] = {"ST", "AVE", "RD", "DR", "LN", "CT",
                                        "BLVD", "WAY", "PL", "CIR", "TER", "HWY"};

struct Place {
  const char* city;
  const char* state;
  const char* zip3;
};

constexpr Place kUsPlaces[] = {
    {"NEW YORK", "NY", "100"},      {"LOS ANGELES", "CA", "900"},
    {"CHICAGO", "IL", "606"},       {"HOUSTON", "TX", "770"},
    {"PHOENIX", "AZ", "850"},       {"PHILADELPHIA", "PA", "191"},
    {"SAN ANTONIO", "TX", "782"},   {"SAN DIEGO", "CA", "921"},
    {"DALLAS", "TX", "752"},        {"SAN JOSE", "CA", "951"},
    {"AUSTIN", "TX", "787"},        {"JACKSONVILLE", "FL", "322"},
    {"COLUMBUS", "OH", "432"},      {"CHARLOTTE", "NC", "282"},
    {"INDIANAPOLIS", "IN", "462"},  {"SAN FRANCISCO", "CA", "941"},
    {"SEATTLE", "WA", "981"},       {"DENVER", "CO", "802"},
    {"NASHVILLE", "TN", "372"},     {"OKLAHOMA CITY", "OK", "731"},
    {"EL PASO", "TX", "799"},       {"BOSTON", "MA", "021"},
    {"PORTLAND", "OR", "972"},      {"LAS VEGAS", "NV", "891"},
    {"DETROIT", "MI", "482"},       {"MEMPHIS", "TN", "381"},
    {"LOUISVILLE", "KY", "402"},    {"BALTIMORE", "MD", "212"},
    {"MILWAUKEE", "WI", "532"},     {"ALBUQUERQUE", "NM", "871"},
    {"TUCSON", "AZ", "857"},        {"FRESNO", "CA", "937"},
    {"SACRAMENTO", "CA", "958"},    {"KANSAS CITY", "MO", "641"},
    {"ATLANTA", "GA", "303"},       {"OMAHA", "NE", "681"},
    {"RALEIGH", "NC", "276"},       {"MIAMI", "FL", "331"},
    {"MINNEAPOLIS", "MN", "554"},   {"TULSA", "OK", "741"},
    {"CLEVELAND", "OH", "441"},     {"WICHITA", "KS", "672"},
    {"NEWINGTON", "CT", "061"},     {"SPRINGFIELD", "MA", "011"},
    {"BURLINGTON", "VT", "054"},    {"ANCHORAGE", "AK", "995"},
    {"HONOLULU", "HI", "968"},      {"BOISE", "ID", "837"},
    {"CHEYENNE", "WY", "820"},      {"FARGO", "ND", "581"},
    {"SIOUX FALLS", "SD", "571"},   {"DES MOINES", "IA", "503"},
    {"LITTLE ROCK", "AR", "722"},   {"JACKSON", "MS", "392"},
    {"BIRMINGHAM", "AL", "352"},    {"NEW ORLEANS", "LA", "701"},
    {"CHARLESTON", "WV", "253"},    {"RICHMOND", "VA", "232"},
    {"WILMINGTON", "DE", "198"},    {"PROVIDENCE", "RI", "029"},
    {"MANCHESTER", "NH", "031"},    {"PORTLAND", "ME", "041"},
    {"TRENTON", "NJ", "086"},       {"COLORADO SPRINGS", "CO", "809"},
    {"SALT LAKE CITY", "UT", "841"}, {"ST PETERSBURG", "FL", "337"},
    {"FORT LAUDERDALE", "FL", "333"}, {"WINSTON SALEM", "NC", "271"}};

struct DxTables {
  std::vector<const char*> last_names;
  std::vector<const char*> first_names;
  std::vector<const char*> streets;  // street name with its type, local form
  std::vector<Place> places;         // city, region, postcode district
  std::vector<const char*> classes;
};

const DxTables& uk_tables() {
  static const DxTables t{
      {"BROWN", "WILSON", "THOMSON", "ROBERTSON", "CAMPBELL", "STEWART", "ANDERSON",
       "MACDONALD", "SCOTT", "REID", "MURRAY", "TAYLOR", "CLARK", "EVANS", "DAVIES",
       "HUGHES", "PRICE", "MORGAN", "GRIFFITHS", "WRIGHT", "WALKER", "GREEN", "HALL",
       "WOOD", "HARRISON", "LLEWELLYN", "PENHALIGON", "ARMSTRONG-JONES"},
      {"DAVID", "JOHN", "PETER", "IAN", "ALAN", "GRAHAM", "NIGEL", "COLIN", "SUSAN",
       "MARGARET", "HELEN", "GILLIAN", "ALISTAIR", "GARETH", "RHODRI", "SIOBHAN"},
      {"HIGH ST", "STATION RD", "CHURCH LANE", "MILL LANE", "THE GREEN",
       "VICTORIA RD", "KINGS AVENUE", "QUEENS DRIVE", "MANOR CLOSE", "PARK CRESCENT",
       "ST MARYS TERRACE", "ABBEY GARDENS"},
      {{"LEEDS", "", "LS"}, {"LONDON", "", "SW"}, {"GLASGOW", "", "G"},
       {"EDINBURGH", "", "EH"}, {"CARDIFF", "", "CF"}, {"BELFAST", "", "BT"},
       {"MANCHESTER", "", "M"}, {"BRISTOL", "", "BS"}, {"NORWICH", "", "NR"},
       {"ABERDEEN", "", "AB"}, {"DOUGLAS", "", "IM"}, {"ST HELIER", "", "JE"}},
      {"FULL", "INTER", "FOUND"}};
  return t;
}

const DxTables& italy_tables() {
  static const DxTables t{
      {"ROSSI", "RUSSO", "FERRARI", "ESPOSITO", "BIANCHI", "ROMANO", "COLOMBO",
       "RICCI", "MARINO", "GRECO", "BRUNO", "GALLO", "CONTI", "DE LUCA", "MANCINI",
       "COSTA", "GIORDANO", "RIZZO", "LOMBARDI", "MORETTI", "DELL'ACQUA"},
      {"MARIO", "GIUSEPPE", "GIOVANNI", "ANTONIO", "FRANCESCO", "LUIGI", "ANGELO",
       "MARIA", "ANNA", "GIUSEPPINA", "ROSA", "ANGELA", "ALESSANDRO", "FEDERICA"},
      {"VIA ROMA", "VIA GARIBALDI", "VIA MAZZINI", "CORSO ITALIA", "VIA DANTE",
       "PIAZZA DEL DUOMO", "VIA VITTORIO EMANUELE II", "VIALE DELLA REPUBBLICA"},
      {{"MILANO", "MI", "201"}, {"ROMA", "RM", "001"}, {"TORINO", "TO", "101"},
       {"NAPOLI", "NA", "801"}, {"BOLOGNA", "BO", "401"}, {"FIRENZE", "FI", "501"},
       {"PALERMO", "PA", "901"}, {"GENOVA", "GE", "161"}, {"BARI", "BA", "701"},
       {"VENEZIA", "VE", "301"}, {"TRIESTE", "TS", "341"}, {"CAGLIARI", "CA", "091"}},
      {"ORD", "SPEC"}};
  return t;
}

const DxTables& canada_tables() {
  static const DxTables t{
      {"TREMBLAY", "GAGNON", "ROY", "COTE", "BOUCHARD", "GAUTHIER", "MORIN", "LAVOIE",
       "SMITH", "BROWN", "MARTIN", "MACDONALD", "CAMPBELL", "MACKENZIE", "LEBLANC",
       "PELLETIER", "WONG", "SINGH", "ST-PIERRE"},
      {"MARIE", "JEAN", "PIERRE", "MICHEL", "SYLVIE", "LUC", "JOHN", "DAVID", "SARAH",
       "ROBERT", "NATHALIE", "FRANCOIS", "GENEVIEVE", "DOUGLAS"},
      {"RUE PRINCIPALE", "RUE SAINT-JEAN", "MAIN ST", "KING ST W", "QUEEN ST E",
       "BOUL RENE-LEVESQUE", "YONGE ST", "ROBSON ST", "JASPER AVE", "PORTAGE AVE"},
      {{"OTTAWA", "ON", "K1A"}, {"TORONTO", "ON", "M5V"}, {"MONTREAL", "QC", "H2X"},
       {"QUEBEC", "QC", "G1R"}, {"VANCOUVER", "BC", "V6B"}, {"CALGARY", "AB", "T2P"},
       {"EDMONTON", "AB", "T5J"}, {"WINNIPEG", "MB", "R3C"}, {"HALIFAX", "NS", "B3H"},
       {"REGINA", "SK", "S4P"}, {"ST JOHNS", "NL", "A1C"}, {"WHITEHORSE", "YT", "Y1A"}},
      {"BASIC", "ADV", "BASIC+"}};
  return t;
}

constexpr const char* kCounties[] = {
    "KINGS", "COOK", "HARRIS", "MARICOPA", "SAN DIEGO", "ORANGE", "MIAMI-DADE",
    "DALLAS", "RIVERSIDE", "KING", "CLARK", "SAN BERNARDINO", "TARRANT", "BEXAR",
    "BROWARD", "SANTA CLARA", "WAYNE", "ALAMEDA", "MIDDLESEX", "PHILADELPHIA",
    "SACRAMENTO", "PALM BEACH", "SUFFOLK", "HILLSBOROUGH", "FRANKLIN", "HAMPDEN",
    "HARTFORD", "CUYAHOGA", "ALLEGHENY", "OAKLAND", "FAIRFAX", "SALT LAKE",
    "MECKLENBURG", "TRAVIS", "JEFFERSON", "FULTON", "MONTGOMERY", "PRINCE GEORGES"};

constexpr const char* kUsClasses[] = {"EXTRA", "ADV", "GEN", "TECH", "NOV"};
// Weights of the classes in thousandths, in the order above.
constexpr int kUsClassWeights[] = {200, 80, 300, 380, 40};

constexpr const char* kWpPhrases[] = {
    "QSL via bureau", "QSL direct with SASE", "LoTW and eQSL only",
    "Active on 20 and 40 m CW", "Mostly FT8 on 6 m", "Member of the local radio club",
    "Contester and DXer", "SOTA activator", "Grid square FN42", "Grid square EM29",
    "Net control Tuesdays 8 pm on the 2 m repeater", "Homebrew QRP rigs",
    "Emergency communications volunteer", "Satellite operator, AO-91 and SO-50",
    "Retired engineer, on the air daily", "Antenna: 3-element Yagi at 60 ft",
    "Vintage tube gear restorer", "Slow-speed CW practice partner welcome"};

// ---------------------------------------------------------------- lines

const char* pick(SplitMix64& rng, const char* const* table, size_t n) {
  return table[rng.below(n)];
}
template <size_t N>
const char* pick(SplitMix64& rng, const char* const (&table)[N]) {
  return pick(rng, table, N);
}

void append_number(std::string& s, uint64_t value, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  for (int i = static_cast<int>(end - buf); i < width; ++i) s += '0';
  s.append(buf, end);
}

// A day-of-year date: two-digit year and day 1 to 365.
void append_date(std::string& s, int year, SplitMix64& rng) {
  append_number(s, static_cast<uint64_t>(year % 100), 2);
  append_number(s, 1 + rng.below(365), 3);
}

const char* us_class(SplitMix64& rng) {
  int roll = static_cast<int>(rng.below(1000));
  for (size_t i = 0; i < std::size(kUsClasses); ++i) {
    if (roll < kUsClassWeights[i]) return kUsClasses[i];
    roll -= kUsClassWeights[i];
  }
  return kUsClasses[0];
}

// One US record in record-file form: the call as typed, then fields 1 to 14.
std::string us_record(const std::string& call, const std::string& previous,
                      SplitMix64& rng) {
  std::string s;
  s.reserve(160);
  s += call;
  s += ',';
  s += pick(rng, kLastNames);
  s += ',';
  const uint64_t suffix_roll = rng.below(100);
  if (suffix_roll < 4) s += "JR";
  else if (suffix_roll < 5) s += "SR";
  else if (suffix_roll < 6) s += "II";
  else if (suffix_roll < 7) s += "III";
  s += ',';
  s += pick(rng, kFirstNames);
  s += ',';
  if (rng.below(10) < 7) s += static_cast<char>('A' + rng.below(26));
  s += ',';
  // Grants (first or last renewal) of the last ten years, so the ten-year
  // licence has not expired.
  const int grant_year = 2016 + static_cast<int>(rng.below(10));
  append_date(s, 1925 + static_cast<int>(rng.below(82)), rng);
  s += ',';
  append_date(s, grant_year, rng);
  s += ',';
  append_date(s, grant_year + 10, rng);
  s += ',';
  append_number(s, 1 + rng.below(rng.below(2) ? 99999 : 999), 0);
  s += ' ';
  if (rng.below(10) < 3) {
    s += "NSEW"[rng.below(4)];
    s += ' ';
  }
  s += pick(rng, kStreetNames);
  s += ' ';
  s += pick(rng, kStreetTypes);
  if (rng.below(10) < 3) {
    constexpr const char* kUnits[] = {" APT ", " UNIT ", " STE ", " # "};
    s += pick(rng, kUnits);
    append_number(s, 1 + rng.below(400), 0);
  }
  s += ',';
  const Place& place = kUsPlaces[rng.below(std::size(kUsPlaces))];
  s += place.city;
  s += ',';
  s += place.state;
  s += ',';
  s += place.zip3;
  append_number(s, rng.below(100), 2);
  if (rng.below(10) < 6) {
    s += '-';
    append_number(s, rng.below(10000), 4);
  }
  s += ',';
  s += us_class(rng);
  // Fields 13 and 14, the previous call and class, then two fields that
  // the display does not show: the grid locator and the county.
  s += ',';
  if (!previous.empty()) {
    s += previous;
    s += ',';
    s += us_class(rng);
  } else {
    s += ',';
  }
  s += ',';
  s += static_cast<char>('A' + rng.below(18));
  s += static_cast<char>('A' + rng.below(18));
  append_number(s, rng.below(100), 2);
  s += static_cast<char>('a' + rng.below(24));
  s += static_cast<char>('a' + rng.below(24));
  s += ',';
  s += pick(rng, kCounties);
  s += " COUNTY";
  return s;
}

std::string dx_record(const std::string& call, const DxTables& t, SplitMix64& rng) {
  std::string s;
  s.reserve(120);
  s += call;
  s += ',';
  s += t.last_names[rng.below(t.last_names.size())];
  s += ",,";
  s += t.first_names[rng.below(t.first_names.size())];
  s += ',';
  if (rng.below(3) == 0) s += static_cast<char>('A' + rng.below(26));
  s += ',';
  const int grant_year = 2021 + static_cast<int>(rng.below(5));
  if (rng.below(2)) append_date(s, 1930 + static_cast<int>(rng.below(75)), rng);
  s += ',';
  append_date(s, grant_year, rng);
  s += ',';
  append_date(s, grant_year + 5, rng);
  s += ',';
  append_number(s, 1 + rng.below(300), 0);
  s += ' ';
  s += t.streets[rng.below(t.streets.size())];
  s += ',';
  const Place& place = t.places[rng.below(t.places.size())];
  s += place.city;
  s += ',';
  s += place.state;
  s += ',';
  s += place.zip3;
  if (place.state[0] == '\0') {  // a UK postcode: district, space, sector
    append_number(s, 1 + rng.below(20), 0);
    s += ' ';
    append_number(s, rng.below(10), 0);
    s += static_cast<char>('A' + rng.below(26));
    s += static_cast<char>('A' + rng.below(26));
  } else if (std::strlen(place.zip3) == 3 && place.zip3[0] >= 'A') {
    s += ' ';  // a Canadian postal code: A1A 1A1
    s += static_cast<char>('0' + rng.below(10));
    s += static_cast<char>('A' + rng.below(26));
    s += static_cast<char>('0' + rng.below(10));
  } else {
    append_number(s, rng.below(100), 2);
  }
  s += ',';
  s += t.classes[rng.below(t.classes.size())];
  s += ",,,";  // no previous call or class; then the locator
  s += static_cast<char>('I' + rng.below(8));
  s += static_cast<char>('L' + rng.below(8));
  append_number(s, rng.below(100), 2);
  return s;
}

std::string wp_text(SplitMix64& rng) {
  std::string s;
  const int phrases = 1 + static_cast<int>(rng.below(3));
  const char* used[3] = {};
  for (int i = 0; i < phrases; ++i) {
    const char* phrase = pick(rng, kWpPhrases);
    if (std::find(used, used + i, phrase) != used + i) continue;
    used[i] = phrase;
    if (s.size() + std::strlen(phrase) + 2 > 162) break;
    if (!s.empty()) s += ". ";
    s += phrase;
  }
  return s;
}

// Distinct calls of one DX book drawn from its forms.
std::vector<std::string> dx_calls(const std::vector<CallForm>& forms, int64_t count,
                                  SplitMix64& rng) {
  std::vector<std::string> calls;
  calls.reserve(count);
  uint64_t total = 0;
  for (const CallForm& f : forms) total += f.size();
  for (size_t i = 0; i < forms.size(); ++i) {
    const int64_t share =
        i + 1 == forms.size()
            ? count - static_cast<int64_t>(calls.size())
            : static_cast<int64_t>(static_cast<double>(count) * forms[i].size() / total);
    SpaceWalk walk(forms[i].size(), rng);
    for (int64_t k = 0; k < share; ++k) calls.push_back(forms[i].call(walk.at(k)));
  }
  return calls;
}

struct DxBook {
  BookKind kind;
  const char* name;
  const char* file;
  std::vector<CallForm> forms;
  const DxTables* tables;
  double share;  // records per US record
};

}  // namespace

namespace {

// The calls of the US book, drawn form by form.
struct UsCalls {
  std::vector<std::string> calls;       // one per record, in generation order
  std::vector<std::string> xref_calls;  // 2x3 calls given to no record
  std::string between_call;             // a 2x3 call between two records
};

// Each US call form gets a share of the book, at most nine tenths of the
// form's space; 2x3 takes the rest, and also gives the calls that no
// record holds.
UsCalls draw_us_calls(const std::vector<CallForm>& forms, int64_t records,
                      int64_t xrefs, SplitMix64& rng) {
  const double weights[] = {0.001, 0.03, 0.03, 0.12, 0.25};
  std::vector<int64_t> counts(forms.size());
  int64_t assigned = 0;
  for (size_t f = 0; f + 1 < forms.size(); ++f) {
    counts[f] = std::min<int64_t>(static_cast<int64_t>(weights[f] * records),
                                  static_cast<int64_t>(forms[f].size() * 9 / 10));
    assigned += counts[f];
  }
  counts.back() = records - assigned;
  UsCalls us;
  us.calls.reserve(static_cast<size_t>(records));
  for (size_t f = 0; f < forms.size(); ++f) {
    SpaceWalk walk(forms[f].size(), rng);
    for (int64_t k = 0; k < counts[f]; ++k) us.calls.push_back(forms[f].call(walk.at(k)));
    if (f + 1 == forms.size()) {
      us.between_call = forms[f].call(walk.at(counts[f]));
      for (int64_t k = 0; k < xrefs; ++k) {
        us.xref_calls.push_back(forms[f].call(walk.at(counts[f] + 1 + k)));
      }
    }
  }
  return us;
}

// The US lookups of the benchmark, and WP texts for them: found records at
// about 5 %, 50 % and 95 % of US.TXT, calls that sort before, between and
// after the records, and one cross-reference.  The lines are moved from
// `us_lines` into US.TXT, so each is held once.
void add_us_lookups(const UsCalls& us, std::vector<std::string>& us_lines,
                    int64_t records, int64_t stride, SynthData& data,
                    std::vector<char>& us_wp) {
  // US.TXT: the lines in byte order, as `look` and `grep` see them.
  std::vector<uint32_t> order(us_lines.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return us_lines[a] < us_lines[b]; });
  data.plain.reserve(order.size());
  for (uint32_t i : order) data.plain.push_back(std::move(us_lines[i]));
  us_lines.clear();
  us_lines.shrink_to_fit();

  // The first record line at or after a fraction of US.TXT; each gets a WP
  // text so that the whole output is exercised.
  auto found_at = [&](double fraction) {
    size_t p = static_cast<size_t>(fraction * static_cast<double>(order.size()));
    while (p + 1 < order.size() && order[p] >= records) ++p;
    us_wp[order[p]] = 1;
    return us.calls[order[p]];
  };
  data.lookups.push_back({"us-found-first-tenth", found_at(0.05), "plain/US.TXT"});
  data.lookups.push_back({"us-found-middle", found_at(0.50), "plain/US.TXT"});
  data.lookups.push_back({"us-found-last-tenth", found_at(0.95), "plain/US.TXT"});
  // No generated prefix is a lone A or begins with Z, so A0A sorts before
  // and ZZ9ZZZ after every line, in key order as in byte order.
  data.lookups.push_back({"us-before", "A0A", "plain/US.TXT"});
  data.lookups.push_back({"us-between", us.between_call, "plain/US.TXT"});
  data.lookups.push_back({"us-after", "ZZ9ZZZ", "plain/US.TXT"});
  const int64_t x = data.cross_references / 2;
  us_wp[static_cast<size_t>(x * stride)] = 1;
  data.lookups.push_back({"us-xref", us.xref_calls[static_cast<size_t>(x)], "plain/US.TXT"});
}

// The US book: one record per call, and cross-references from old calls
// to records spread evenly over the generation order, whose records name
// the old call as their previous call.
void generate_us_book(System& system, int64_t records, SplitMix64& rng, SynthData& data) {
  const std::vector<CallForm> forms = us_call_forms();
  const int64_t xrefs = std::min<int64_t>(4000, std::max<int64_t>(20, records / 100));
  const UsCalls us = draw_us_calls(forms, records, xrefs, rng);
  const int64_t stride = std::max<int64_t>(1, records / xrefs);
  std::vector<std::string> us_lines;
  us_lines.reserve(static_cast<size_t>(records + xrefs));
  std::vector<char> us_wp(static_cast<size_t>(records), 0);
  for (int64_t i = 0; i < records; ++i) {
    std::string previous;
    const int64_t x = i / stride;
    if (i % stride == 0 && x < xrefs) {
      previous = us.xref_calls[static_cast<size_t>(x)];
    } else if (rng.below(2) == 0) {
      // An old call that is no longer in the book: same forms, own draw.
      previous = forms[5].call(rng.below(forms[5].size()));
    }
    us_lines.push_back(us_record(us.calls[static_cast<size_t>(i)], previous, rng));
    us_wp[static_cast<size_t>(i)] = rng.below(10) == 0;
  }
  for (int64_t x = 0; x < xrefs && x * stride < records; ++x) {
    us_lines.push_back(us.xref_calls[static_cast<size_t>(x)] + ',' +
                       us.calls[static_cast<size_t>(x * stride)]);
  }
  data.cross_references = static_cast<int64_t>(us_lines.size()) - records;
  // The book first: US.TXT then takes the lines themselves.
  RecordLines lines;
  lines.spill_in(system);
  for (const std::string& line : us_lines) lines.add(line, 0, 0);
  data.books[book_index(BookKind::BOOK_US)] = std::move(lines);
  add_us_lookups(us, us_lines, records, stride, data, us_wp);
  for (int64_t i = 0; i < records; ++i) {
    if (us_wp[static_cast<size_t>(i)]) {
      data.wp.push_back({us.calls[static_cast<size_t>(i)], wp_text(rng), ""});
    }
  }
}

// One DX book in proportion to the US book, with a few cross-references
// from old calls, WP texts for a tenth of its calls and its lookup.
void generate_dx_book(System& system, const DxBook& book, int64_t records, SplitMix64& rng,
                      SynthData& data) {
  uint64_t space = 0;
  for (const CallForm& f : book.forms) space += f.size();
  const int64_t count = std::clamp<int64_t>(
      static_cast<int64_t>(book.share * static_cast<double>(records)), 3,
      static_cast<int64_t>(space * 8 / 10));
  // More calls than records: the old calls of the cross-references.
  const int64_t dx_xrefs = std::min<int64_t>(500, std::max<int64_t>(1, count / 100));
  std::vector<std::string> dx = dx_calls(book.forms, count + dx_xrefs, rng);
  const std::vector<std::string> old_calls(dx.end() - dx_xrefs, dx.end());
  dx.resize(static_cast<size_t>(count));
  RecordLines lines;
  lines.spill_in(system);
  for (const std::string& c : dx) {
    lines.add(dx_record(c, *book.tables, rng), 0, 0);
    if (rng.below(10) == 0) data.wp.push_back({c, wp_text(rng), ""});
  }
  for (int64_t x = 0; x < dx_xrefs; ++x) {
    lines.add(old_calls[static_cast<size_t>(x)] + ',' + dx[rng.below(dx.size())], 0, 0);
  }
  data.cross_references += dx_xrefs;

  std::vector<std::string> sorted = dx;
  std::sort(sorted.begin(), sorted.end());
  data.lookups.push_back({std::string(book.name) + "-found",
                          sorted[static_cast<size_t>(0.9 * static_cast<double>(count))],
                          book.file});
  data.books[book_index(book.kind)] = std::move(lines);
}

}  // namespace

SynthData synth_generate(System& system, int64_t records, uint64_t seed) {
  SynthData data;
  SplitMix64 rng{seed};
  generate_us_book(system, records, rng, data);
  const std::vector<DxBook> dx_books = {
      {BookKind::BOOK_UK, "uk", "DXBOOKS/UK.CBK",
       {{"uk-1x2", {"G"}, 2},
        {"uk-1x3", {"G"}, 3},
        {"uk-2x3", {"GM", "GW", "GI", "GD", "GU", "GJ"}, 3}},
       &uk_tables(), 0.06},
      {BookKind::BOOK_ITALY, "italy", "DXBOOKS/ITALY.CBK",
       {{"it-1x2", {"I"}, 2}, {"it-1x3", {"I"}, 3},
        {"it-2x3", {"IK", "IZ", "IW", "IU", "IN", "IS"}, 3}},
       &italy_tables(), 0.04},
      {BookKind::BOOK_CANADA, "canada", "DXBOOKS/CANADA.CBK",
       {{"ca-2x2", {"VE", "VA"}, 2}, {"ca-2x3", {"VE", "VA", "VO", "VY"}, 3}},
       &canada_tables(), 0.04}};
  for (const DxBook& book : dx_books) generate_dx_book(system, book, records, rng, data);

  // A DX lookup whose call has no WP text gets one, like the US ones.
  for (const SynthLookup& l : data.lookups) {
    if (l.name.rfind("us-", 0) == 0) continue;
    const bool has = std::any_of(data.wp.begin(), data.wp.end(),
                                 [&](const WpLine& w) { return w.call == l.call; });
    if (!has) data.wp.push_back({l.call, wp_text(rng), ""});
  }
  return data;
}

namespace {

// Writes `lines`, each followed by a line feed, into `file`.
void write_lines(PendingFile& file, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    PendingFiles::write(file, line);
    PendingFiles::write(file, "\n");
  }
}

}  // namespace

bool write_plain_files(System& system, const std::string& root, const SynthData& data,
                       std::string& error) {
  std::vector<std::string> lookups;
  for (const SynthLookup& l : data.lookups) lookups.push_back(l.name + ' ' + l.call + ' ' + l.file);
  PendingFiles pending(system, {}, installation_owner(system, root));
  PendingFile* us = pending.open(book_host_path(root, "plain\\US.TXT"), &error);
  PendingFile* list = us ? pending.open(book_host_path(root, "plain\\LOOKUPS.TXT"), &error)
                         : nullptr;
  if (list == nullptr) return false;
  write_lines(*us, data.plain);
  write_lines(*list, lookups);
  std::vector<std::string> errors;
  if (pending.commit(errors)) return true;
  error = errors.front();
  return false;
}

}  // namespace talven::tools

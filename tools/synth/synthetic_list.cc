#include "synth/synthetic_list.h"

#include <string_view>
#include <vector>

#include "commit/pending_files.h"
#include "ised/ised_fields.h"
#include "synth/call_space.h"

namespace talven::tools {

namespace {

// Certificate n gets call n of the Canadian call space, stepped by a
// stride coprime to the space's size (2^4 * 5 * 13 * 19 * 37), so that
// every call is given once and neighbouring rows get unrelated calls.
constexpr uint64_t kStride = 1000003;

// One refused row follows every kRefusedEvery-th certificate.
constexpr int64_t kRefusedEvery = 2000;

CallSpace canadian_space() {
  const std::vector<std::string> prefixes = {"VA", "VE", "VO", "VY"};
  return CallSpace({{"2x1", prefixes, 1}, {"2x2", prefixes, 2}, {"2x3", prefixes, 3}});
}

const char* kFirstNames[] = {"Émilie", "François", "Jérôme", "Hélène", "Noël",  "Zoë",
                             "Marie-Ève", "André", "Céline", "Benoît", "Gaétan", "Josée",
                             "John", "Mary", "Robert", "Susan", "Ahmed", "Mei"};
const char* kSurnames[] = {"Tremblay", "Gagnon",   "Roy",      "Côté",    "Bouchard",
                           "Gauthier", "Morin",    "Lavoie",   "Fortin",  "Gagné",
                           "Ouellet",  "Pelletier", "Bélanger", "Lévesque", "Bergeron",
                           "Leblanc",  "Smith",    "MacDonald", "O'Neil",  "Wilson"};
const char* kStreets[] = {"rue Principale",     "boulevard René-Lévesque", "chemin du Lac",
                          "avenue des Érables", "Main Street",             "King St W",
                          "Water St",           "rue Saint-Jérôme"};

struct Place {
  const char* city;
  const char* province;
  char postal_letter;
};
const Place kPlaces[] = {
    {"Montréal", "QC", 'H'},      {"Québec", "QC", 'G'},     {"Trois-Rivières", "QC", 'G'},
    {"Ottawa", "ON", 'K'},        {"Toronto", "ON", 'M'},    {"Halifax", "NS", 'B'},
    {"St. John's", "NL", 'A'},    {"Winnipeg", "MB", 'R'},   {"Regina", "SK", 'S'},
    {"Calgary", "AB", 'T'},       {"Vancouver", "BC", 'V'},  {"Charlottetown", "PE", 'C'},
    {"Fredericton", "NB", 'E'},   {"Whitehorse", "YT", 'Y'}, {"Iqaluit", "NU", 'X'},
};

template <typename T, size_t N>
const T& pick(const T (&list)[N], int64_t n) {
  return list[static_cast<size_t>(n % static_cast<int64_t>(N))];
}

std::string postal_code(const Place& place, int64_t n) {
  std::string code(1, place.postal_letter);
  code += static_cast<char>('0' + n % 10);
  code += static_cast<char>('A' + n / 10 % 26);
  code += ' ';
  code += static_cast<char>('0' + n / 260 % 10);
  code += static_cast<char>('A' + n / 2600 % 26);
  code += static_cast<char>('0' + n / 67600 % 10);
  return code;
}

// The 18 fields of certificate `n` with call `call`, in the published
// column order.
std::vector<std::string> certificate_row(int64_t n, const std::string& call) {
  std::vector<std::string> f(kIsedColumnCount);
  auto set = [&](IsedColumn column, std::string value) {
    f[static_cast<size_t>(column)] = std::move(value);
  };
  // Chooses names and places: a mixed number, so that neighbouring rows
  // get unrelated ones.
  SplitMix64 mix{static_cast<uint64_t>(n)};
  const int64_t person = static_cast<int64_t>(mix.next() >> 2);
  set(IsedColumn::kCallsign, call);
  std::string first = pick(kFirstNames, person / 3);
  if (n % 37 == 1) first += " \"Bob\"";
  std::string surname = pick(kSurnames, person / 7);
  if (n % 13 == 0) surname = "  " + surname + " ";
  set(IsedColumn::kFirstName, first);
  set(IsedColumn::kSurname, surname);
  const Place& home = pick(kPlaces, person / 11);
  if (n % 5 != 2) {
    std::string street = std::to_string(1 + person % 9999);
    if (n % 23 == 4) street += ", app. " + std::to_string(1 + person % 40) + ",";
    set(IsedColumn::kAddressLine, street + " " + pick(kStreets, person / 13));
    set(IsedColumn::kCity, home.city);
  }
  if (n % 40 != 9) set(IsedColumn::kProvince, home.province);
  set(IsedColumn::kPostalCode, postal_code(home, person));
  // Exactly one of Basic and Basic with Honours.
  set(n % 5 == 0 ? IsedColumn::kQualE : IsedColumn::kQualA, n % 5 == 0 ? "E" : "A");
  if (n % 4 == 1) set(IsedColumn::kQualB, "B");
  if (n % 8 == 1) set(IsedColumn::kQualC, "C");
  if (n % 3 == 0) set(IsedColumn::kQualD, "D");
  if (n % 29 == 5) {
    const Place& club = pick(kPlaces, person / 17);
    std::string name = n % 2 == 0 ? std::string("Club radioamateur de ") + club.city
                                  : std::string(club.city) + " Amateur Radio Club";
    if (n / 29 % 20 == 0) {
      name += " — Société régionale des radioamateurs de l'Est du Québec et des Îles";
    }
    set(IsedColumn::kClubName, name);
    if (n % 2 == 1) set(IsedColumn::kClubName2, "Section " + std::to_string(1 + person % 9));
    set(IsedColumn::kClubAddress, "C.P. " + std::to_string(100 + person % 900));
    set(IsedColumn::kClubCity, club.city);
    set(IsedColumn::kClubProvince, club.province);
    set(IsedColumn::kClubPostalCode, postal_code(club, person + 1));
  }
  return f;
}

// A US call made of a Canadian one: W, then its digit and suffix.
std::string us_call(const std::string& call) {
  std::string us(1, 'W');
  us.append(call, 2);
  return us;
}

void append_row(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ';';
    out += fields[i];
  }
  out += "\r\n";
}

}  // namespace

bool write_synthetic_ised_list(System& system, const std::string& path, int64_t certificates,
                               std::string* error) {
  const CallSpace space = canadian_space();
  PendingFiles files(system);
  PendingFile* file = files.open(path, error);
  if (file == nullptr) return false;
  std::string out;
  std::vector<std::string> header(kIsedColumnNames.begin(), kIsedColumnNames.end());
  append_row(out, header);
  for (int64_t n = 0; n < certificates; ++n) {
    const std::string call =
        space.call(static_cast<uint64_t>(n) * kStride % space.size());
    std::vector<std::string> row = certificate_row(n, call);
    append_row(out, row);
    if (n % kRefusedEvery == kRefusedEvery - 1) {
      switch (n / kRefusedEvery % 3) {
        case 0: row.resize(kIsedColumnCount - 3); break;
        case 1: row[static_cast<size_t>(IsedColumn::kCallsign)] = us_call(call); break;
        default: break;  // the same call again
      }
      append_row(out, row);
    }
    if (out.size() > (size_t{1} << 20)) {
      PendingFiles::write(*file, out);
      out.clear();
    }
  }
  PendingFiles::write(*file, out);
  std::vector<std::string> errors;
  if (!files.commit(errors)) {
    *error = errors.empty() ? path + ": write error" : errors.front();
    return false;
  }
  return true;
}

}  // namespace talven::tools

/*
 * Turns the text of a TOML project file into a DesignProject, or into one fault with its place.
 * readProjectFile loads the bytes and passes them to parseProject, which parses them and runs a
 * ProjectReader over the tree. The reader checks the table and key names against projectKeys, then
 * reads the values; an absent key keeps the value the project starts with. The first fault is
 * thrown as a Refusal and caught in parseProject, which sets `read` only on success. Wording and
 * parts stay apart, in English, until describeProjectFault joins them.
 */
#include "host/project/ProjectFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "platform/FilledText.h"

// One file of the program parses TOML, so the parser is compiled here, whole, in every build.
#define TOML_HEADER_ONLY 1
// Both macros must stand before the include, which reads them. The formatters write TOML out, and
// this code only parses it.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace placas {

// A new key needs an entry here, or checkKeys refuses it, and a call in the matching read method,
// or it is accepted and ignored. findTable returns pointers into this vector, which its static
// lifetime keeps valid.
const std::vector<ProjectTable>& projectKeys() {
  static const std::vector<ProjectTable> kTables = {
      {"proyecto", {"obra", "elemento", "autor", "revision", "fecha"}},
      {"norma", {"gamma_c", "gamma_s", "alpha_cc"}},
      {"materiales",
       {"fck", "hormigon", "fyk", "acero", "recubrimiento", "diametro", "capa_exterior"}},
      {"casos", {"1", "2", "3", "4", "5", "6"}},
      {"coeficientes", {"gamma_g", "gamma_q", "psi_2"}},
      {"flecha", {"fluencia", "limite"}},
      {"punzonamiento", {"lado"}},
  };
  return kTables;
}

namespace {

// Letters to change, add, remove or swap with the next to make one word the other.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // Case is ignored, so "FCK" is at distance 0 from "fck" and is offered it. The casts matter:
  // tolower is undefined for a negative char, which a UTF-8 byte can be.
  const auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  };
  // d[i][j] is the distance between the first i letters of `a` and the first j of `b`; row and
  // column 0 stand for an empty word.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // Two neighbours swapped count as one change, not two: "fkc" to "fck" gives d[3][3] =
      // d[1][1] + 1 = 1.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The known word nearest `word`, if any is near enough to be what was meant: at most two letters
// off, and fewer than half of the word's.
std::optional<std::string_view> nearest(std::string_view word,
                                        const std::vector<std::string_view>& known) {
  std::optional<std::string_view> best;
  // One more than the largest distance allowed. Each better match lowers it, so among equals the
  // first in `known` wins.
  std::size_t bestDistance = 3;
  for (std::string_view candidate : known) {
    const std::size_t distance = editDistance(word, candidate);
    // "fk" against "fck" passes, as 1 * 2 < 3, while a distance of 2 needs a word of at least five
    // letters.
    if (distance < bestDistance && distance * 2 < std::max(word.size(), candidate.size())) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// Thrown inside the reading, caught at its top: the first fault ends it.
struct Refusal {
  ProjectFault fault;
};

// Holds what the messages and the cover checks need. The values go straight into the DesignProject
// handed to read, which is left partly filled when a fault is thrown.
class ProjectReader {
 public:
  ProjectReader(std::string_view source, double thickness)
      : source_(source), thickness_(thickness) {}

  void read(const toml::table& root, DesignProject& project) {
    // Names are checked over the whole file before any value is read, so a misspelt key is
    // reported ahead of a bad number, even one higher up.
    for (auto&& [key, node] : root) {
      const ProjectTable* table = findTable(key.str());
      if (table == nullptr) unknownTable(key);
      if (!node.is_table())
        refuse(node, "%s is a table of keys, as in [%s]",
               {std::string(key.str()), std::string(key.str())});
      checkKeys(*table, *node.as_table());
    }
    readInfo(root, project.info);
    readCode(root, project.code);
    readMaterials(root, project.materials);
    readCases(root, project.roles);
    readFactors(root, project.factors);
    readDeflection(root, project.deflection);
    readPunching(root, project.punching);
  }

  // Every fault of the reader leaves through here. describeProjectFault looks `wording` up whole,
  // so what varies must go in `parts`, in the order of the "%s", and not be spliced into the
  // wording.
  [[noreturn]] void refuse(const toml::source_region& where, std::string_view wording,
                           std::vector<std::string> parts = {}) const {
    ProjectFault fault;
    fault.source = source_;
    fault.line = static_cast<int>(where.begin.line);
    fault.column = static_cast<int>(where.begin.column);
    fault.wording = wording;
    fault.parts = std::move(parts);
    throw Refusal{std::move(fault)};
  }
  [[noreturn]] void refuse(const toml::node& node, std::string_view wording,
                           std::vector<std::string> parts = {}) const {
    refuse(node.source(), wording, std::move(parts));
  }

 private:
  static const ProjectTable* findTable(std::string_view name) {
    for (const ProjectTable& table : projectKeys())
      if (table.table == name) return &table;
    return nullptr;
  }

  // The most telling message comes first: `fck = 30` above the tables is told that it belongs in
  // [materiales], [norm] is offered [norma], and the rest are just unknown.
  [[noreturn]] void unknownTable(const toml::key& key) const {
    std::vector<std::string_view> names;
    for (const ProjectTable& table : projectKeys()) names.push_back(table.table);
    // A key at the top of the file that belongs in a table is said so.
    for (const ProjectTable& table : projectKeys())
      if (std::find(table.keys.begin(), table.keys.end(), key.str()) != table.keys.end())
        refuse(key.source(), "%s belongs in the table [%s]",
               {std::string(key.str()), std::string(table.table)});
    if (const auto near = nearest(key.str(), names))
      refuse(key.source(), "unknown table [%s] (did you mean [%s]?)",
             {std::string(key.str()), std::string(*near)});
    refuse(key.source(), "unknown table [%s]", {std::string(key.str())});
  }

  void checkKeys(const ProjectTable& table, const toml::table& keys) const {
    for (auto&& [key, node] : keys) {
      (void)node;
      const std::string_view name = key.str();
      // Cases are matched by number, since "01" is accepted but is not in the list of keys.
      if (table.table == "casos") {
        caseNumber(key);
        continue;
      }
      if (std::find(table.keys.begin(), table.keys.end(), name) != table.keys.end()) continue;
      const std::string full = std::string(table.table) + "." + std::string(name);
      // A right key in the wrong table is sent to its own: norma.fck is told of [materiales].
      for (const ProjectTable& other : projectKeys())
        if (std::find(other.keys.begin(), other.keys.end(), name) != other.keys.end() &&
            other.table != "casos")
          refuse(key.source(), "unknown key %s: %s belongs in the table [%s]",
                 {full, std::string(name), std::string(other.table)});
      if (const auto near = nearest(name, table.keys))
        refuse(key.source(), "unknown key %s (did you mean %s?)", {full, std::string(*near)});
      refuse(key.source(), "unknown key %s", {full});
    }
  }

  // The case a key of [casos] names: 1 to 6, as "1" or "01".
  int caseNumber(const toml::key& key) const {
    const std::string_view name = key.str();
    int number = 0;
    // from_chars stops at the first character that is no digit, so the whole name must be used up:
    // "01" gives 1, while "1a", "+1" and "7" are refused.
    const auto [end, fault] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (fault != std::errc() || end != name.data() + name.size() || number < 1 || number > 6)
      refuse(key.source(), "casos.%s is no load case: the cases are 1 to 6", {std::string(name)});
    return number;
  }

  // Null when the file has no such table. A key of that name holding something else has already
  // been refused in read.
  static const toml::table* table(const toml::table& root, std::string_view name) {
    const toml::node* node = root.get(name);
    return node == nullptr ? nullptr : node->as_table();
  }

  // A number as a message shows it: as typed, for the values a project holds.
  static std::string shown(double value) {
    // Ten significant digits hide the binary tail of a double: 1.35 shows as 1.35, and 30 as 30.
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
  }

  // The answer becomes a part of a message, and describeProjectFault looks parts up too, so each
  // of these is a text to translate.
  static std::string kindOf(const toml::node& node) {
    switch (node.type()) {
      case toml::node_type::string:
        return "a text";
      case toml::node_type::integer:
      case toml::node_type::floating_point:
        return "a number";
      case toml::node_type::boolean:
        return "a true or false";
      case toml::node_type::date:
      case toml::node_type::time:
      case toml::node_type::date_time:
        return "a date";
      case toml::node_type::array:
        return "a list";
      case toml::node_type::table:
        return "a table";
      default:
        return "a value";
    }
  }

  // A number of table `tableName`, if given, within [low, high] (`lowOpen`: above low).
  std::optional<double> number(const toml::table& root, std::string_view tableName,
                               std::string_view key, double low, double high,
                               bool lowOpen = false) const {
    const toml::table* keys = table(root, tableName);
    const toml::node* node = keys == nullptr ? nullptr : keys->get(key);
    // Not given is no fault: the callers then keep the value they have. A wrong value never
    // returns, it throws.
    if (node == nullptr) return std::nullopt;
    const std::string full = std::string(tableName) + "." + std::string(key);
    if (!node->is_number()) refuse(*node, "%s wants a number, not %s", {full, kindOf(*node)});
    const double value = node->value<double>().value_or(0);
    // The tests are negated so that nan, which TOML allows, fails them; inf would pass an infinite
    // `high` and is caught by isfinite. With `lowOpen` and `low` 0, a 0 is refused and 0.001
    // passes.
    const bool below = lowOpen ? !(value > low) : !(value >= low);
    if (below || !(value <= high) || !std::isfinite(value)) {
      if (std::isinf(high))
        refuse(*node,
               lowOpen ? "%s wants a number above %s, not %s"
                       : "%s wants a number of at least %s, not %s",
               {full, shown(low), shown(value)});
      refuse(*node, "%s wants a number from %s to %s, not %s",
             {full, shown(low), shown(high), shown(value)});
    }
    return value;
  }

  std::optional<std::string> text(const toml::table& root, std::string_view tableName,
                                  std::string_view key) const {
    const toml::table* keys = table(root, tableName);
    const toml::node* node = keys == nullptr ? nullptr : keys->get(key);
    if (node == nullptr) return std::nullopt;
    if (!node->is_string())
      refuse(*node, "%s wants a text in quotes, not %s",
             {std::string(tableName) + "." + std::string(key), kindOf(*node)});
    return node->as_string()->get();
  }

  void readInfo(const toml::table& root, ProjectInfo& info) const {
    if (auto value = text(root, "proyecto", "obra")) info.work = *value;
    if (auto value = text(root, "proyecto", "elemento")) info.element = *value;
    if (auto value = text(root, "proyecto", "autor")) info.author = *value;
    const toml::table* keys = table(root, "proyecto");
    // An unquoted 2 becomes "2"; anything else but a quoted text, 2.5 included, is refused by
    // text().
    if (const toml::node* node = keys ? keys->get("revision") : nullptr) {
      // A revision is a letter, a number or both: "B", 2 or "2b".
      if (node->is_integer())
        info.revision = std::to_string(node->as_integer()->get());
      else
        info.revision = text(root, "proyecto", "revision").value_or("");
    }
    // parseProject has already put the caller's date here, so an absent key keeps that. TOML has a
    // date type: an unquoted 2027-01-03 arrives as numbers and is written back in the same form,
    // while a quoted one is kept as typed.
    if (const toml::node* node = keys ? keys->get("fecha") : nullptr) {
      if (const toml::date* date = node->is_date() ? &node->as_date()->get() : nullptr) {
        char written[16];
        std::snprintf(written, sizeof written, "%04d-%02d-%02d", date->year, date->month,
                      date->day);
        info.date = written;
      } else if (node->is_string()) {
        info.date = node->as_string()->get();
      } else {
        refuse(*node, "proyecto.fecha wants a date, as 2027-01-03, not %s", {kindOf(*node)});
      }
    }
  }

  void readCode(const toml::table& root, DesignCode& code) const {
    // HUGE_VAL is infinity, which number() takes as no upper bound and leaves out of its message.
    constexpr double kNoBound = HUGE_VAL;
    code.gammaC = number(root, "norma", "gamma_c", 0, kNoBound, true).value_or(code.gammaC);
    code.gammaS = number(root, "norma", "gamma_s", 0, kNoBound, true).value_or(code.gammaS);
    code.alphaCC = number(root, "norma", "alpha_cc", 0, 1, true).value_or(code.alphaCC);
  }

  // "HA-25" gives 25: the Spanish name of a structural concrete, HA and its fck in MPa.
  void readConcrete(const toml::table& root, Materials& materials) const {
    const toml::table* keys = table(root, "materiales");
    const toml::node* named = keys ? keys->get("hormigon") : nullptr;
    const toml::node* given = keys ? keys->get("fck") : nullptr;
    // Without this the number would silently win over the name, as fck is read last.
    if (named != nullptr && given != nullptr)
      refuse(*named, "materiales.hormigon and materiales.fck both give the concrete: give one");
    if (named != nullptr) {
      const std::string name = text(root, "materiales", "hormigon").value_or("");
      int fck = 0;
      const char* digits = name.data() + 3;
      const auto [end, fault] = std::from_chars(digits, name.data() + name.size(), fck);
      const bool prefix = name.size() > 3 && (name.starts_with("HA-") || name.starts_with("ha-"));
      if (!prefix || fault != std::errc() || end != name.data() + name.size())
        refuse(*named, "materiales.hormigon wants a concrete named as HA-25, not \"%s\"", {name});
      if (fck < 12 || fck > 90)
        refuse(*named, "materiales.hormigon wants fck from 12 to 90 MPa, not %s",
               {std::to_string(fck)});
      materials.fck = fck;
    }
    // After a name this changes nothing, since fck is then absent: HA-30 has set 30, and value_or
    // gives it back.
    materials.fck = number(root, "materiales", "fck", 12, 90).value_or(materials.fck);
  }

  void readSteel(const toml::table& root, Materials& materials) const {
    const toml::table* keys = table(root, "materiales");
    const toml::node* named = keys ? keys->get("acero") : nullptr;
    const toml::node* given = keys ? keys->get("fyk") : nullptr;
    if (named != nullptr && given != nullptr)
      refuse(*named, "materiales.acero and materiales.fyk both give the steel: give one");
    if (named != nullptr) {
      const std::string name = text(root, "materiales", "acero").value_or("");
      static constexpr std::array<std::pair<std::string_view, double>, 4> kSteels = {
          {{"B400S", 400}, {"B500S", 500}, {"B400SD", 400}, {"B500SD", 500}}};
      // The match is exact, case included: "B500S" gives 500 and "b500s" is refused.
      const auto known = std::find_if(kSteels.begin(), kSteels.end(),
                                      [&](const auto& steel) { return steel.first == name; });
      if (known == kSteels.end())
        refuse(*named, "materiales.acero wants B400S, B500S, B400SD or B500SD, not \"%s\"", {name});
      materials.fyk = known->second;
    }
    materials.fyk = number(root, "materiales", "fyk", 400, 600).value_or(materials.fyk);
  }

  void readMaterials(const toml::table& root, Materials& materials) const {
    readConcrete(root, materials);
    readSteel(root, materials);
    const toml::table* keys = table(root, "materiales");
    if (const toml::node* node = keys ? keys->get("recubrimiento") : nullptr) {
      const double cover = number(root, "materiales", "recubrimiento", 0, HUGE_VAL).value_or(0);
      // In a slab 0.20 m thick the limit is 0.10 m, itself refused: a cover of 0.03 passes and
      // 0.10 does not.
      if (!(cover < thickness_ / 2))
        refuse(*node, "materiales.recubrimiento must be below half the thickness, %s m, not %s",
               {shown(thickness_ / 2), shown(cover)});
      materials.cover = cover;
    }
    if (const toml::node* node = keys ? keys->get("diametro") : nullptr) {
      materials.barDiameter = number(root, "materiales", "diametro", 0, HUGE_VAL, true).value_or(0);
      (void)node;
    }
    // The inner bars lie a diameter above the outer ones: both need some depth left.
    if (!(materials.cover + 1.5 * materials.barDiameter < thickness_)) {
      // The inner bars' centres lie cover + 1.5 diameters deep: 0.03 and 0.012 give 0.048 m, which
      // a 0.20 m slab holds. The fault is laid on the diameter, else on the cover; when the file
      // gives neither, it has no line to blame and nothing is refused.
      const toml::node* node = keys ? keys->get("diametro") : nullptr;
      if (node == nullptr && keys != nullptr) node = keys->get("recubrimiento");
      if (node != nullptr)
        refuse(*node,
               "materiales.recubrimiento and materiales.diametro leave the bars no depth in a "
               "slab %s m thick",
               {shown(thickness_)});
    }
    // `keys` cannot be null in here, since text() found the value in that same table.
    if (auto outer = text(root, "materiales", "capa_exterior")) {
      if (*outer == "x" || *outer == "X")
        materials.outer = OuterBars::AlongX;
      else if (*outer == "y" || *outer == "Y")
        materials.outer = OuterBars::AlongY;
      else
        refuse(*keys->get("capa_exterior"),
               "materiales.capa_exterior wants \"x\" or \"y\", not \"%s\"", {*outer});
    }
  }

  void readCases(const toml::table& root, std::array<CaseRole, kCaseCount>& roles) const {
    const toml::table* keys = table(root, "casos");
    // Cases that the file does not tag keep the role they came with.
    if (keys == nullptr) return;
    // The table keeps its keys sorted; a case tagged twice is said where the file tags it again.
    std::vector<std::pair<const toml::key*, const toml::node*>> inFileOrder;
    for (auto&& [key, node] : *keys) inFileOrder.emplace_back(&key, &node);
    std::sort(inFileOrder.begin(), inFileOrder.end(), [](const auto& one, const auto& other) {
      const toml::source_position a = one.first->source().begin, b = other.first->source().begin;
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    std::array<bool, kCaseCount> tagged{};
    for (const auto& [keyAt, nodeAt] : inFileOrder) {
      const toml::key& key = *keyAt;
      const toml::node& node = *nodeAt;
      const int number = caseNumber(key);
      // The parser cannot catch this: "1" and "01" are different TOML keys, but both name case 1.
      if (tagged[number]) refuse(key.source(), "case %s is tagged twice", {std::to_string(number)});
      tagged[number] = true;
      const std::string full = "casos." + std::string(key.str());
      if (!node.is_string())
        refuse(node, "%s wants \"G\" (permanent) or \"Q\" (variable), not %s",
               {full, kindOf(node)});
      const std::string& role = node.as_string()->get();
      if (role == "G" || role == "g")
        roles[number] = CaseRole::Permanent;
      else if (role == "Q" || role == "q")
        roles[number] = CaseRole::Variable;
      else
        refuse(node, "%s wants \"G\" (permanent) or \"Q\" (variable), not \"%s\"", {full, role});
    }
  }

  void readFactors(const toml::table& root, CombinationFactors& factors) const {
    factors.gammaG =
        number(root, "coeficientes", "gamma_g", 0, HUGE_VAL, true).value_or(factors.gammaG);
    factors.gammaQ =
        number(root, "coeficientes", "gamma_q", 0, HUGE_VAL, true).value_or(factors.gammaQ);
    // Unlike the two factors above, this one may be 0, and it has a top, 1, which is allowed too.
    factors.psi2 = number(root, "coeficientes", "psi_2", 0, 1).value_or(factors.psi2);
  }

  void readDeflection(const toml::table& root, DeflectionRule& rule) const {
    // A 0 is accepted here, while the limit on the next line must be above 0.
    rule.creep = number(root, "flecha", "fluencia", 0, HUGE_VAL).value_or(rule.creep);
    rule.limit = number(root, "flecha", "limite", 0, HUGE_VAL, true).value_or(rule.limit);
  }

  void readPunching(const toml::table& root, PunchingRule& rule) const {
    rule.side = number(root, "punzonamiento", "lado", 0, HUGE_VAL, true).value_or(rule.side);
  }

  std::string source_;
  // In metres, as the messages print it; the checks in readMaterials compare against it.
  double thickness_;
};

// The parser's own words for the faults a hand-written file is likely to have; the place is
// what matters, and the parser gives it.
std::string_view syntaxWording(std::string_view description) {
  // This rests on the parser's own English ("redefine", "redefinition"). If those words changed, a
  // repeated key would get the general message below, still with its place.
  if (description.find("redefin") != std::string_view::npos) return "a key or table given twice";
  return "not TOML: check the quotes, the brackets and the = of this line";
}

// The usual causes in words of their own, anything rarer in the system's.
void unreadable(int error, ProjectFault& fault) {
  // `error` is an errno value. The system's text goes in as a part, so that the wording around it
  // can still be looked up.
  switch (error) {
    case ENOENT:
      fault.wording = "it does not exist";
      break;
    case EACCES:
    case EPERM:
      fault.wording = "permission denied";
      break;
    // On Linux a folder opens for reading and fails at the first fread, so this case comes from
    // readProjectFile's ferror branch, not from fopen.
    case EISDIR:
      fault.wording = "it is a folder";
      break;
    default:
      fault.wording = "cannot read it: %s";
      fault.parts = {std::strerror(error)};
  }
}

}  // namespace

ProjectFileResult parseProject(std::string_view text, std::string_view source, double thickness,
                               std::string_view today) {
  ProjectFileResult result;
  // Set before the reading, so that proyecto.fecha can replace it. An empty `today` leaves the
  // date empty when the file gives none.
  result.project.info.date = std::string(today);
  // A byte-order mark that some editors put at the start is no TOML.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  toml::table root;
  try {
    root = toml::parse(text, source);
  } catch (const toml::parse_error& error) {
    result.fault.source = std::string(source);
    result.fault.line = static_cast<int>(error.source().begin.line);
    result.fault.column = static_cast<int>(error.source().begin.column);
    result.fault.wording = syntaxWording(error.description());
    return result;
  }
  try {
    ProjectReader(source, thickness).read(root, result.project);
  } catch (Refusal& refusal) {
    // `project` may already hold values read before the fault; `read` stays false to tell callers
    // not to use them.
    result.fault = std::move(refusal.fault);
    return result;
  }
  result.read = true;
  return result;
}

ProjectFileResult readProjectFile(const std::string& path, double thickness,
                                  std::string_view today) {
  ProjectFileResult result;
  result.fault.source = path;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    unreadable(errno, result.fault);
    return result;
  }
  std::string text;
  char block[8192];
  bool tooLarge = false;
  // fread gives 0 at the end of the file and on an error alike, so ferror is asked afterwards.
  // Stopping past the limit keeps `text` to at most kLargestProjectFile plus one block, however
  // large the file; one of exactly the limit is accepted.
  while (const std::size_t got = std::fread(block, 1, sizeof block, file)) {
    text.append(block, got);
    if (text.size() > kLargestProjectFile) {
      tooLarge = true;
      break;
    }
  }
  const bool failed = std::ferror(file) != 0;
  // Taken before fclose, which may change errno.
  const int cause = errno;
  std::fclose(file);
  if (failed) {
    unreadable(cause, result.fault);
    return result;
  }
  if (tooLarge) {
    result.fault.wording = "larger than a project file can be (1 MB)";
    return result;
  }
  return parseProject(text, path, thickness, today);
}

std::string describeProjectFault(const ProjectFault& fault,
                                 const std::function<std::string(std::string_view)>& words) {
  // A part is a name or a number, or the kind of a value ("a number"), which has words of its
  // own.
  std::vector<std::string> parts;
  // Names and numbers pass through `words` as well, so it must give back unchanged a text it has
  // no entry for.
  for (const std::string& part : fault.parts) parts.push_back(words(part));
  // The views point into `parts`, which must stay unchanged until filledIn has run.
  const std::vector<std::string_view> views(parts.begin(), parts.end());
  const std::string filled = filledIn(words(fault.wording), views);
  std::string place = fault.source;
  // A file that could not be read has no place, so only its name is shown; otherwise the message
  // begins as in "proyecto.toml:3:1: ".
  if (fault.line > 0)
    place += ":" + std::to_string(fault.line) + ":" + std::to_string(fault.column);
  return place + ": " + filled;
}

std::string todayIso() {
  // The day is the local one, not UTC's: near midnight the two can differ.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // Both calls fill `local` rather than a shared buffer, but they take their arguments in opposite
  // order.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char written[16];
  std::strftime(written, sizeof written, "%Y-%m-%d", &local);
  return written;
}

}  // namespace placas

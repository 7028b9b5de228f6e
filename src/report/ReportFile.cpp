#include "report/ReportFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/CodePage437.h"
#include "platform/NumberText.h"
#include "platform/SafeSave.h"
#include "platform/ScreenDevice.h"
#include "platform/Single.h"

namespace placas {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kColumnBar = "|";
constexpr std::string_view kDashes =
    "------------------------------------------------------------------";

std::string joined(std::string_view a, std::string_view b, std::string_view c) {
  std::string text(a);
  text += b;
  text += c;
  return text;
}

const std::string kHeader =
    joined("              x     y   ", kColumnBar, "   Mx      My       Mxy      Qx      Qy  ");
const std::string kRule = "              ----------+-----------------------------------------";
const std::string kRowPicture =
    joined("            ##.## ##.## ", kColumnBar, " ##.###  ##.###   ##.###   ##.###  ##.###");

// Builds lines the way the screen prints them: items joined, a zone end padding to the next
// multiple of 14, a newline end handing the finished line on.
class ReportLines {
 public:
  explicit ReportLines(std::function<void(std::string_view)> emit) : emit(std::move(emit)) {}

  void text(std::string_view item, TextEnd end = TextEnd::Stay) {
    line += item;
    if (end == TextEnd::NextZone) {
      line += nextZoneBlanks(line.size());
    } else if (end == TextEnd::Newline) {
      line += kLineEnd;
      emit(line);
      line.clear();
    }
  }
  // The print form of a number: its text and one blank.
  void number(float value, TextEnd end = TextEnd::Stay) {
    std::string item = numberToText(value);
    item += ' ';
    text(item, end);
  }

 private:
  std::function<void(std::string_view)> emit;
  std::string line;
};

void writeLoadLine(ReportLines& out, const LoadTable& loads, int k) {
  out.text("Valor carga: ");
  out.number(loads.intensity[k]);
  switch (k) {
    case 1:
      out.text(" t/m2");
      break;
    case 2:
      out.text(" t/m2");
      out.text("  u=");
      out.number(loads.rectU);
      out.text("  v=");
      out.number(loads.rectV);
      out.text("  c=");
      out.number(loads.rectC);
      out.text("  d=");
      out.number(loads.rectD);
      out.text("  m.");
      break;
    case 3:
      out.text(" t/ml");
      out.text("  u=");
      out.number(loads.lineU);
      out.text("  v=");
      out.number(loads.lineV);
      out.text("  c=");
      out.number(loads.lineC);
      out.text("  m.");
      break;
    case 4:
      out.text(" t.");
      out.text("  u=");
      out.number(loads.pointU);
      out.text("  v=");
      out.number(loads.pointV);
      out.text("  m.");
      break;
    default:  // the two triangular loads
      out.text(" t/ml");
      break;
  }
  out.text("", TextEnd::Newline);
}

// The grid value at a table row; a row beyond the grid's extent (grids made for another number
// of divisions) reads as 0 rather than past the storage.
float gridValue(const ResultGrid& grid, float i, float j, int k) {
  const std::int64_t a = wholeNumber(i, -1), b = wholeNumber(j, -1);
  if (a < 0 || b < 0 || a >= grid.points || b >= grid.points) return 0;
  return grid.at(static_cast<int>(a), static_cast<int>(b), k);
}

void writeTable(ReportLines& out, SharedRecords& records, int k) {
  forEachTableRow(records, k, [&out](const TableRow& row) {
    const std::array<float, 7> values = {row.x,         row.y,         row.values[0], row.values[1],
                                         row.values[2], row.values[3], row.values[4]};
    out.text(formatUsing(kRowPicture, values), TextEnd::Newline);
  });
}

void produceReport(SharedRecords& records, std::function<void(std::string_view)> emit) {
  ReportLines out(std::move(emit));
  const PlateData& plate = records.plate;
  const LoadTable& loads = records.loads;

  out.text("Caracteristicas placa:", TextEnd::Newline);
  out.text("Lado a (m.)", TextEnd::NextZone);
  out.text("lado b(m.)", TextEnd::NextZone);
  out.text("canto(m.)", TextEnd::NextZone);
  out.text("C.Poisson", TextEnd::NextZone);
  out.text("Mod.Young(t/m2)", TextEnd::Newline);
  out.number(plate.sideA, TextEnd::NextZone);
  out.number(plate.sideB, TextEnd::NextZone);
  out.number(plate.thickness, TextEnd::NextZone);
  out.number(plate.poisson, TextEnd::NextZone);
  out.number(plate.young, TextEnd::Newline);
  out.text("", TextEnd::Newline);

  for (int k = 0; k < kCaseCount; ++k) {
    if (!caseIsReported(loads, k)) continue;
    out.text(kDashes, TextEnd::Newline);
    out.text("Carga ");
    out.text(loads.caseName[k], TextEnd::Newline);
    if (k >= 1) writeLoadLine(out, loads, k);
    out.text(kHeader, TextEnd::Newline);
    out.text(kRule, TextEnd::Newline);
    writeTable(out, records, k);
  }
}

// The usual causes in the screen's own language; anything rarer in the system's words.
std::string causeOf(int error) {
  switch (error) {
    case ENOENT:
      return "la carpeta no existe";
    case ENOTDIR:
      return "una parte del nombre no es una carpeta";
    case EISDIR:
      return "ya existe una carpeta con ese nombre";
    case kNotARegularFile:
      return "ya existe con ese nombre algo que no es un archivo";
    case EACCES:
    case EPERM:
      return "permiso denegado";
    case ENOSPC:
    case EDQUOT:
      return "el disco esta lleno";
    case EROFS:
      return "el disco es de solo lectura";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    case EFBIG:
      return "el archivo es demasiado grande";
    case ELOOP:
      return "hay un ciclo de enlaces simbolicos";
    default:
      return std::strerror(error);
  }
}

// Three lines of the message box: a deep folder is shown by its last part, so that the cause
// after it is never cut off.
constexpr std::size_t kLongestMessage = 3 * 72;
constexpr std::string_view kCutMark = "...";

// The folder the report goes to, absolute, as the screen can show it.
std::string folderText(const std::filesystem::path& directory) {
  std::error_code unknown;
  std::filesystem::path folder = std::filesystem::absolute(directory, unknown);
  if (unknown) folder = directory;
  std::string text = folder.lexically_normal().native();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return codePage437FromUtf8(text);
}

std::string failure(const SaveFault& fault, std::string_view name,
                    const std::filesystem::path& directory) {
  constexpr std::array<std::string_view, 3> kVerb = {"crear", "escribir", "guardar"};
  std::string head = "No se pudo ";
  head += kVerb[static_cast<std::size_t>(fault.stage)];
  head += " el archivo ";
  head += name;
  head += " en ";
  const std::string tail = ": " + causeOf(fault.error);
  std::string folder = folderText(directory);
  const std::size_t fixed = head.size() + tail.size();
  if (fixed + folder.size() > kLongestMessage) {
    // Cut from the left, at a folder boundary where one is in reach.
    const std::size_t room = kLongestMessage > fixed + kCutMark.size() + 1
                                 ? kLongestMessage - fixed - kCutMark.size()
                                 : 1;
    std::string kept = folder.substr(folder.size() - std::min(room, folder.size()));
    if (const std::size_t slash = kept.find('/'); slash != std::string::npos && slash > 0)
      kept.erase(0, slash);
    folder = std::string(kCutMark) + kept;
  }
  return head + folder + tail;
}

}  // namespace

std::string reportText(SharedRecords& records) {
  std::string text;
  produceReport(records, [&text](std::string_view line) { text += line; });
  return text;
}

bool caseIsReported(const LoadTable& loads, int k) {
  return loads.intensity[k] != 0;  // negative loads are listed too
}

void forEachTableRow(SharedRecords& records, int k,
                     const std::function<void(const TableRow&)>& visit) {
  const PlateData& plate = records.plate;
  const ResultGrids& grids = records.grids;
  const float divisions = plate.divisions;
  // Rows run through y fastest; divisions 0 makes the coordinates 0/0, written as formatUsing
  // writes NaN.
  TableRow row;
  const auto inOrder = grids.inOrder();
  for (CountedLoop i{0, divisions}; i.running(); i.advance()) {
    for (CountedLoop j{0, divisions}; j.running(); j.advance()) {
      records.gridX = toSingle((static_cast<double>(i.counter) * plate.sideA) / divisions);
      records.gridY = toSingle((static_cast<double>(j.counter) * plate.sideB) / divisions);
      row.i = i.counter;
      row.j = j.counter;
      row.x = records.gridX;
      row.y = records.gridY;
      for (std::size_t q = 0; q < inOrder.size(); ++q)
        row.values[q] = gridValue(*inOrder[q], i.counter, j.counter, k);
      visit(row);
    }
  }
}

std::string reportFileName(const PlateData& plate) {
  return plate.fileName + ".txt";
}

std::string writeReport(SharedRecords& records, const std::filesystem::path& directory,
                        const std::function<void()>& whileWriting) {
  const std::string name = reportFileName(records.plate);
  return writeFileSafely(
      directory / name, name,
      [&records](const std::function<void(std::string_view)>& emit) {
        produceReport(records, emit);
      },
      whileWriting);
}

std::string writeFileSafely(const std::filesystem::path& path, std::string_view name,
                            const ContentsProducer& produce,
                            const std::function<void()>& whileWriting) {
  // The folder a message names is the one the name was given in, whatever folders the name
  // itself goes through.
  const std::string& target = path.native();
  const std::filesystem::path directory =
      target.size() > name.size() && target.ends_with(name)
          ? std::filesystem::path(target.substr(0, target.size() - name.size()))
          : path.parent_path();
  SafeSave save(target);
  if (const SaveFault fault = save.fault()) return failure(fault, name, directory);

  // Written in large pieces; after the first fault the rest is only skipped. Whatever stops the
  // writing (the window closed meanwhile) leaves no partial file behind: the save is abandoned.
  constexpr std::size_t kChunk = 1 << 16;
  std::string buffer;
  produce([&](std::string_view line) {
    if (save.fault()) return;
    buffer += line;
    if (buffer.size() >= kChunk) {
      save.write(buffer);
      buffer.clear();
      if (whileWriting) whileWriting();
    }
  });
  save.write(buffer);
  if (const SaveFault fault = save.finish()) return failure(fault, name, directory);
  return "";
}

}  // namespace placas

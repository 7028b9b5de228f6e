#include "app/Program.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/SeriesEvaluation.h"
#include "platform/CodePage437.h"
#include "platform/KeyCodes.h"
#include "platform/NumberText.h"
#include "plot/IsometricPen.h"
#include "plot/ResultsPanel.h"
#include "report/CalculationNote.h"
#include "report/DataFiles.h"
#include "report/DesignFiles.h"
#include "report/ExtremesFile.h"
#include "report/ReportFile.h"
#include "ui/FieldEditor.h"
#include "ui/LoadCaseEntry.h"
#include "ui/MainScreenLayout.h"
#include "ui/MessageBox.h"
#include "ui/Panels.h"
#include "ui/PlateEntry.h"
#include "ui/ProgressBar.h"
#include "ui/StrokeLabel.h"

namespace placas {

namespace {

constexpr std::string_view kCreditLine = "Programa placas, equipo de desarrollo, 2026.";

// The report's name is edited where the main screen shows it; typing takes the codes from "-" to
// "z", so letters, digits, the dot and a few signs.
constexpr FieldDescription kReportNameEdit{.lowestCode = 45,
                                           .highestCode = 122,
                                           .row = kReportNameField.row,
                                           .column = kReportNameField.column,
                                           .width = kReportNameWidth,
                                           .fieldColor = kEditedFieldColour,
                                           .cursorColor = kFieldCursorColour,
                                           .finalColor = kReportNameColour};

void drawText(ScreenDevice& screen, Colour colour, std::string_view text, TextEnd end) {
  screen.setColor(colour);
  screen.printText(text, end);
}

void drawMainScreen(ScreenDevice& screen, SharedRecords& records) {
  drawBackground(screen);
  screen.fillBox({kBlueBand.left, kBlueBand.top}, {kBlueBand.right, kBlueBand.bottom},
                 Colour::Blue);

  drawLabel(screen, kCreditLinePlace.x, kCreditLinePlace.y, kCreditLine, Colour::DarkGrey,
            Colour::Black, 1, 0);
  drawLabel(screen, kTitleLinePlace.x, kTitleLinePlace.y,
            "Calculo de placas apoyadas en su contorno por el Metodo de Lorvane.", Colour::Yellow,
            Colour::Black, 1, 0);
  drawLabel(screen, kUnitsLinePlace.x, kUnitsLinePlace.y, "Unidades: toneladas y metros.",
            Colour::Blue, Colour::Black, 1, 0);

  drawPanel(screen, kLoadPanel, Colour::Black);
  locate(screen, kReportNameLabel);
  drawText(screen, Colour::Blue, kReportNameLabelText, TextEnd::Stay);
  drawText(screen, kReportNameColour, records.plate.fileName, TextEnd::Newline);
  locate(screen, kLoadListHeading);
  drawText(screen, Colour::Yellow, "  DATOS CARGA", TextEnd::Newline);
  for (int k = 1; k < kCaseCount; ++k) {
    locate(screen, loadListNumber(k));
    const char number[] = {static_cast<char>('0' + k), '.', ' ', '\0'};
    drawText(screen, Colour::White, number, TextEnd::Stay);
    drawText(screen, kCaseNotEnteredColour, kCaseShortName[k], TextEnd::Newline);
  }

  drawPanel(screen, kPlatePanel, Colour::Black);
  locate(screen, kPlateHeading);
  drawText(screen, Colour::Yellow, "   DATOS PLACA", TextEnd::Newline);
  for (const PlateValueCell& cell : kPlateValueCells) {
    locate(screen, cell.label);
    drawText(screen, Colour::White, cell.labelText, TextEnd::Stay);
    screen.setColor(cell.valueColour);
    const float value = records.plate.*cell.value;
    printUsing(screen, cell.picture, std::span<const float>(&value, 1));
  }

  for (const ResultFrame& frame : resultFrames) {
    screen.drawBox({double(frame.left), double(frame.top)},
                   {double(frame.left + kFrameWidth), double(frame.top + kFrameHeight)},
                   Colour::DarkGrey);
    drawLabel(screen, frame.left + kFrameLabelRight, frame.top - kFrameLabelUp, frame.frameLabel,
              Colour::LightBlue, Colour::Black, 1, 0);
  }
}

// The start values are the records' own defaults (SharedRecords.h), given here whatever the
// records held: the plate whole, and of the load table the steps, the intensities and the names.
void startUp(ScreenDevice& screen, SharedRecords& records) {
  const LoadTable startLoads;
  records.plate = PlateData{};
  createResultGrids(records);
  screen.openScreen();
  screen.setPalette(kScreenPalette);
  computeRigidity(records.plate);
  LoadTable& loads = records.loads;
  loads.stepM = startLoads.stepM;
  loads.stepN = startLoads.stepN;
  loads.intensity = startLoads.intensity;
  loads.caseName = startLoads.caseName;
  drawMainScreen(screen, records);
}

// The G command: the report's name edited in place, then, unless the edit ends with Esc, the
// report (and the data files, the workbook and the note when asked) written in the current folder.
// A report that cannot be written is said so on the screen; nothing typed is lost.
void saveReport(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool, Host& host) {
  std::string fileKey;
  editField(screen, records.plate.fileName, fileKey, kReportNameEdit);
  if (fileKey == keys::kEscape) return;
  const auto keepAlive = [&screen] { screen.keepAlive(); };
  const std::filesystem::path here(".");
  // One save: the data files, the workbook and the note with the report, all of them or none, the
  // report put in place last. The report is handed over first all the same.
  std::vector<FileToSave> files;
  std::vector<std::string> written{reportFileName(records.plate)};
  // The extremes over the plate go with the data files or the note, searched once for both.
  const auto extremes = std::make_shared<WrittenCaseExtremes>(records, &pool);
  // With a project, one design for the note and the design's files, on the evaluations' workers,
  // at the nodes and at every written case's true extremes.
  const DesignProject* project = host.designProject();
  if (const std::string fault = host.designProjectFault(); !fault.empty()) {
    host.failureShown(fault);
    showFailure(screen, fault);
    return;
  }
  const SlabDesignSource design =
      project != nullptr
          ? designOnce(records.plate, records.loads, *project, &pool,
                       [extremes, keepAlive] { return extremePlaces(extremes->cases(keepAlive)); })
          : SlabDesignSource{};
  const bool dataAsked = host.dataFilesAsked();
  if (dataAsked) {
    files = dataFilesToSave(records, here, keepAlive);
    for (std::string& name : dataFileNames(records.plate)) written.push_back(std::move(name));
    if (project != nullptr) {
      for (FileToSave& file : designFilesToSave(records, design, here))
        files.push_back(std::move(file));
      for (std::string& name : designFileNames(records.plate)) written.push_back(std::move(name));
    }
  }
  if (host.workbookAsked()) {
    std::string name = workbookFileName(records.plate);
    // Every table the run has, whether or not its file is asked for: the extremes wherever a
    // section is written, the design's with a project.
    std::vector<SheetToSave> sheets = dataSheets(records, keepAlive);
    if (std::optional<SheetToSave> sheet = extremesSheet(records, extremes, keepAlive))
      sheets.push_back(std::move(*sheet));
    if (project != nullptr)
      for (SheetToSave& sheet : designSheets(design)) sheets.push_back(std::move(sheet));
    files.push_back(host.workbookToSave(here / name, name, std::move(sheets), keepAlive));
    written.push_back(std::move(name));
  }
  const bool noteAsked = host.noteAsked();
  if (dataAsked || noteAsked) {
    files.push_back(extremesToSave(records, here, extremes, keepAlive));
    written.push_back(extremesFileName(records.plate));
  }
  if (noteAsked) {
    files.push_back(noteToSave(records, here, keepAlive, project, design, extremes));
    written.push_back(noteFileName(records.plate));
  }
  files.push_back(reportToSave(records, here));
  if (const std::string failure = host.saveFiles(files, keepAlive); !failure.empty()) {
    host.failureShown(failure);
    showFailure(screen, failure);
    return;
  }
  for (const std::string& name : written) host.fileWritten(name);
}

}  // namespace

void runProgram(ScreenDevice& screen, SharedRecords& records, Host& host) {
  // The evaluations' workers, one per core, started by the first evaluation that needs them.
  WorkerPool pool(WorkerPool::machineThreads());
  runProgram(screen, records, pool, host);
}

void runProgram(ScreenDevice& screen, SharedRecords& records, WorkerPool& pool, Host& host) {
  startUp(screen, records);
  // A run started in double stays so; one in single follows the host from command to command.
  const Precision started = records.precision;
  const auto askPrecision = [&] {
    records.precision = started == Precision::Double || host.inDoubleAsked() ? Precision::Double
                                                                             : Precision::Single;
  };
  IsoProjection projection;
  for (;;) {
    const std::string commandKey = upperCased(screen.waitKey());
    records.activeCase = textToNumber(commandKey);
    const auto keyCode = static_cast<unsigned char>(commandKey[0]);
    if (commandKey == keys::kEscape) return;
    if (keyCode == 'G') {
      askPrecision();
      saveReport(screen, records, pool, host);
    } else if (keyCode >= '0' && keyCode <= '6') {
      enterLoadCase(screen, records);
      askPrecision();
      evaluateWithProgress(screen, records, pool);
      showResults(screen, records, projection, &pool);
    } else if (keyCode >= 'A' && keyCode <= 'Z') {
      enterPlateData(screen, records, commandKey);
    }
  }
}

}  // namespace placas

// How a front end words what a run reports, in the UI language: the run itself reports
// values (engine/run_observer.h), the windows and the command line turn them into these
// texts, so both say the same.
#pragma once
#include <optional>
#include <string>

#include "engine/run_observer.h"

namespace km::engine {

/// "[i / n] (p%) in progress.." for where the run is.
std::string CounterText(const RunPosition& position);
/// Why a file gave no result ("'SOURCE' cannot be read as a picture: skipped" …); empty when
/// it was converted, kept by answer or cancelled.
std::string OutcomeText(const FileOutcome& outcome);
/// What a mark left out of a file's result means for the user.
std::string WarningText(const RunWarning& warning);
/// "Already there is NAME.EXT file on this folder."
std::string DuplicateQuestionText(const DuplicateQuestion& question);
/// The main window's caption: with the run's percent, or the plain one when none is given.
std::string CaptionText(std::optional<int> percent = std::nullopt);

}  // namespace km::engine

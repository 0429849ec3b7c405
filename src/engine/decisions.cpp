/*
 * Answers every engine question from fixed answers, draws nothing, and keeps console lines and
 * pauses in an optional vector.
 */
#include "engine/decisions.h"

namespace sylvanex {

SettingsDecisions::SettingsDecisions(const EngineAnswers& answers, std::vector<std::string>* lines)
    : answers_(answers), lines_(lines) {}

void SettingsDecisions::put(std::string_view line) {
  // With no vector given, lines and pauses are dropped.
  if (lines_ != nullptr) lines_->emplace_back(line);
}

void SettingsDecisions::pause(std::string_view text) {
  if (lines_ != nullptr) lines_->emplace_back(text);
}

GraphReply SettingsDecisions::show(const Graph&) {
  return GraphReply::kContinue;
}

RegionalChoice SettingsDecisions::regionalStart(const RegionalStartShown& shown) {
  // The curve is fitted whole first, as the dialogue shows it before the
  // question, then again with the truncation age.
  if (answers_.truncation > 0 && shown.truncation != answers_.truncation)
    return {RegionalChoice::Action::kTruncate, answers_.truncation, false};
  // With truncation 50, the first fit (shown at 0) is truncated to 50; the refit shows 50 and is
  // accepted.
  return {RegionalChoice::Action::kAccept, 0, answers_.plotEveryTree};
}

StabilizationAnswer SettingsDecisions::acceptStabilization(StabilizationStage) {
  // Accepted, with no other option.
  return {};
}

bool SettingsDecisions::detrendFinalChronology() {
  // Zero means none; any other value is also the wavelength.
  return answers_.finalDetrending != 0;
}

int SettingsDecisions::finalDetrendingWavelength() {
  return answers_.finalDetrending;
}

// Always true, so the final detrending loop ends after one wavelength.
bool SettingsDecisions::acceptFinalDetrending() {
  return true;
}

}  // namespace sylvanex

#pragma once

#include <string>
#include <vector>

#include "platform/Window.h"

namespace app {

struct PlayerOptions;

// The choices a party machine's setup offers before the show: where and how
// big it plays, how it is drawn, and whether it loops. Each choice is a row
// of named values; the keys move between rows and through the values.
class SetupForm {
 public:
  struct Row {
    std::string label;
    std::vector<std::string> values;
    size_t chosen = 0;
  };
  enum class Outcome { kChoosing, kPlay, kQuit };

  // `displays` names the monitors, in --display's order.
  explicit SetupForm(const std::vector<std::string>& displays);

  // Up and Down pick a row, Left and Right (or Space) a value; Enter plays,
  // as does Space on "Play"; Escape is the window's own.
  Outcome ApplyKey(platform::Key key);
  // A click on a row picks it and moves to its next value; on the buttons
  // it plays or quits. `row` is the row under the pointer, or the buttons'
  // index (Rows().size()).
  Outcome Click(size_t row, bool onQuit);

  const std::vector<Row>& Rows() const { return rows_; }
  size_t Selected() const { return selected_; }
  // Whether the row does anything with the other choices as they are (the
  // window size is a full screen's own).
  bool Applies(size_t row) const;

  // The choices into the options they stand for.
  void ApplyTo(PlayerOptions* options) const;
  // What is remembered of them, as lines of "name value", and back; lines
  // that name no choice or no value of it are passed over.
  std::string Remembered() const;
  void Recall(const std::string& remembered);

 private:
  std::vector<Row> rows_;
  size_t selected_ = 0;
};

}  // namespace app

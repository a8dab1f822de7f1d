// Play scripts as text: reading a script into steps, and script text as messages show it.
// Kept apart from the player (play_script.cpp) so the parser can be fuzzed on its own
// (fuzz/play_script.cpp).
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/play_script.h"

namespace keyhole::app {
namespace {

// Turns play-script text into a list of steps, or into problem messages that carry file and line.
// Loading checks the file's size and hands its bytes to the parser, which cuts them into lines,
// skips blank and comment lines and gives each other line to the step reader. That reader picks a
// form by the first word and returns a problem text, empty on success. One problem is enough to
// withhold the whole script, yet reading goes on so that several can be reported at once. Script
// text quoted in a message is first made printable.
constexpr size_t kMaxScriptBytes = 1024 * 1024;
constexpr int kMaxFrames = 1000000;
// Problems listed at most; a file that is not a script at all would otherwise flood the terminal.
constexpr size_t kMaxProblems = 10;
// Characters of script text echoed in a message at most.
constexpr size_t kMaxEcho = 60;

// '\r' counts as blank, so files with CRLF line ends parse like those with LF.
std::string_view Trim(std::string_view s) {
  size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// The views point into the caller's text and are valid only as long as it is. Runs of blanks
// separate words, so no empty word is produced.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    size_t begin = s.find_first_not_of(" \t\r", i);
    if (begin == std::string_view::npos) break;
    size_t end = s.find_first_of(" \t\r", begin);
    if (end == std::string_view::npos) end = s.size();
    words.push_back(s.substr(begin, end - begin));
    i = end;
  }
  return words;
}

// A trailing comment starts at a '#' that follows a blank.
std::string_view StripTrailingComment(std::string_view s) {
  // A '#' inside a word stays: `tap box#2` names the node box#2.
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '#' && (s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
  }
  return s;
}

// The whole word must be consumed, so "12px" fails. from_chars also accepts "inf" and "nan", which
// the isfinite test turns away. On failure `out` may already have been changed.
bool ParseFloat(std::string_view word, float& out) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// Both bounds are inclusive. "5.0" fails because parsing stops at the dot, and a number too large
// for int is an error before the range is looked at.
bool ParseInt(std::string_view word, int& out, int min, int max) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size() && out >= min && out <= max;
}

// Reads one step; returns the problem, or an empty string.
std::string ParseStep(std::string_view line, PlayStep& step) {
  std::string_view body = Trim(line);
  size_t space = body.find_first_of(" \t");
  std::string_view verb = body.substr(0, space);
  std::string_view rest = space == std::string_view::npos ? "" : Trim(body.substr(space));

  // Handled before trailing comments are stripped, because a log line may itself contain " #": the
  // rest of the line is expected text.
  if (verb == "expect") {
    if (rest.empty()) return "expect needs the text of a log line";
    step.kind = PlayStep::Kind::Expect;
    step.text = std::string(rest);
    return {};
  }
  std::vector<std::string_view> args = Words(StripTrailingComment(rest));
  if (verb == "tap") {
    if (args.size() == 1) {
      step.kind = PlayStep::Kind::TapNode;
      step.text = std::string(args[0]);
      return {};
    }
    if (args.size() == 2 && ParseFloat(args[0], step.point.x) &&
        ParseFloat(args[1], step.point.y)) {
      step.kind = PlayStep::Kind::TapPoint;
      return {};
    }
    return "tap takes a node id, or a screen point X Y";
  }
  if (verb == "drag") {
    // `drag ID by DX DY`: scene units; `drag ID DX DY`: pixels.
    const bool units = args.size() >= 2 && args[1] == "by";
    // With "by" removed both forms have the same layout: `drag lid by 10 0 8` becomes lid, 10, 0,
    // 8, and one check serves both.
    if (units) args.erase(args.begin() + 1);
    step.kind = units ? PlayStep::Kind::DragBy : PlayStep::Kind::Drag;
    // Stays in force when STEPS is left out; a fourth word overwrites it.
    step.count = 5;
    if ((args.size() == 3 || args.size() == 4) && ParseFloat(args[1], step.delta.x) &&
        ParseFloat(args[2], step.delta.y) &&
        (args.size() == 3 || ParseInt(args[3], step.count, 1, 10000))) {
      step.text = std::string(args[0]);
      return {};
    }
    return "drag takes a node id, DX DY in pixels (or 'by' DX DY in scene units) and optionally "
           "STEPS (1 to 10000)";
  }
  if (verb == "key") {
    step.kind = PlayStep::Kind::Key;
    if (args.size() == 1 && args[0] == "escape") {
      step.key = engine::KeyCode::Escape;
      return {};
    }
    if (args.size() == 1 && args[0] == "space") {
      step.key = engine::KeyCode::Space;
      return {};
    }
    // Tab is held for the hotspot reveal: `key tab down` presses it, `key tab up` lets go.
    if (!args.empty() && args.size() <= 2 && args[0] == "tab") {
      step.key = engine::KeyCode::Tab;
      if (args.size() == 1) return {};
      if (args[1] == "down" || args[1] == "up") {
        // A plain `key tab` has returned above with count 0, press and release.
        step.count = args[1] == "down" ? 1 : 2;
        return {};
      }
    }
    return "key takes escape, space or tab (tab down and tab up hold and let go)";
  }
  if (verb == "wait") {
    step.kind = PlayStep::Kind::Wait;
    if (args.size() == 1 && ParseInt(args[0], step.count, 0, kMaxFrames)) return {};
    return fmt::format("wait takes a number of frames (0 to {})", kMaxFrames);
  }
  if (verb == "screenshot") {
    step.kind = PlayStep::Kind::Screenshot;
    if (args.size() == 1) {
      step.text = std::string(args[0]);
      return {};
    }
    return "screenshot takes one file name";
  }
  return fmt::format("unknown step '{}' (steps: tap, drag, key, wait, screenshot, expect)",
                     EchoScriptText(verb));
}

}  // namespace

// Script text as a message shows it: valid UTF-8 as it is, control characters and stray bytes
// as \xNN (a binary file must not reach the terminal raw), cut after kMaxEcho characters.
std::string EchoScriptText(std::string_view text) {
  std::string out;
  size_t shown = 0;
  // `shown` counts characters, not bytes: a three-byte sequence and an escaped byte each use up
  // one of the 60.
  for (size_t i = 0; i < text.size() && shown < kMaxEcho; ++shown) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte tells the sequence length; 0 marks a byte that cannot start one, such as a
    // lone continuation byte. For example 0xC3 >> 5 is 6, so two bytes.
    size_t length = byte < 0x80           ? 1
                    : (byte >> 5) == 0x6  ? 2
                    : (byte >> 4) == 0xE  ? 3
                    : (byte >> 3) == 0x1E ? 4
                                          : 0;
    // The length test comes first so that the loop below never reads past the end. 0xC0 and 0xC1
    // would only begin overlong forms, and lead bytes above 0xF4 lie beyond U+10FFFF.
    bool valid = length > 0 && i + length <= text.size() && !(length > 1 && byte < 0xC2) &&
                 !(length == 4 && byte > 0xF4);
    for (size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length == 1 && (byte < 0x20 || byte == 0x7F)) valid = false;
    if (!valid) {
      out += fmt::format("\\x{:02x}", byte);
      // Only the bad byte is skipped; the next one is judged afresh, so valid text after it still
      // shows.
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  if (shown == kMaxEcho && out.size() < text.size()) out += "...";
  return out;
}

std::optional<PlayScript> ParsePlayScript(std::string_view text, const std::string& file,
                                          std::vector<std::string>& problems) {
  PlayScript script;
  script.file = file;
  // The caller's list may already hold entries; only those added from here on count towards the
  // limit and the result.
  size_t before = problems.size();
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so messages match an editor's line
    // numbers, starting at 1.
    ++number;
    std::string_view body = Trim(line);
    if (body.empty() || body[0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    PlayStep step;
    step.line = number;
    std::string problem = ParseStep(body, step);
    if (!problem.empty()) {
      // The eleventh problem is replaced by this note, so one call adds at most eleven entries.
      if (problems.size() - before == kMaxProblems) {
        problems.push_back(fmt::format("{}: more problems follow; the listing stops after {}", file,
                                       kMaxProblems));
        break;
      }
      problems.push_back(fmt::format("{}:{}: {}", file, number, problem));
    } else {
      script.steps.push_back(std::move(step));
    }
    if (end == text.size()) break;
  }
  // A text with no steps at all is no problem and gives an empty script.
  if (problems.size() != before) return std::nullopt;
  return script;
}

std::optional<PlayScript> LoadPlayScript(const std::filesystem::path& file,
                                         std::vector<std::string>& problems) {
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  if (error) {
    problems.push_back(
        fmt::format("{}: cannot read the script: {}", file.string(), error.message()));
    return std::nullopt;
  }
  // Checked before anything is read, so an oversized file is never pulled into memory; exactly
  // 1048576 bytes still pass.
  if (size > kMaxScriptBytes) {
    problems.push_back(
        fmt::format("{}: the script is larger than {} bytes", file.string(), kMaxScriptBytes));
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return ParsePlayScript(buffer.str(), file.string(), problems);
}

}  // namespace keyhole::app

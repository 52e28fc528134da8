/*
 * Turns the words after "analyze" into Options or a usage error, and supplies the --help text.
 * parseOptions walks the arguments once. A word not starting with '-', a lone "-", or any word
 * after "--" is a file; the known flags set booleans; --a4 and -j/--jobs take a value. The first
 * error ends the walk and is returned alongside whatever was set so far. A line without files is
 * an error unless help, version or the self-test was asked for.
 */
#include "analyze/options.hpp"

#include <charconv>

namespace ondaleum::analyze {
namespace {

// Accepts only a whole run of decimal digits: "8" gives 8, while "8x", "", "-1" or a number past
// unsigned's range give nullopt, because from_chars either fails or stops short of the end.
std::optional<unsigned> wholeNumber(std::string_view s) {
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string usageText() {
  return "Usage: ondaleum analyze [options] FILE...\n"
         "       ondaleum analyze --self-test\n"
         "Analyses whole recordings of any length as the lab's track panel does and prints one JSON object\n"
         "per file and line (JSON Lines), in the order the files were given. Each file is read in blocks,\n"
         "once or twice, so memory stays small however long it is (the window's track panel still covers\n"
         "up to 10 minutes).\n"
         "\n"
         "Options:\n"
         "  --csv        print the per-second table instead (one header; the file is the first column)\n"
         "  --a4 HZ      reference pitch: 440 (default) or 432; it sets the note names and which pitch class\n"
         "               a frequency counts as, and so where sections begin and what they hold\n"
         "  -j, --jobs N analyse N files at once (default: one per processor core); a file's analysis\n"
         "               also uses the threads no other file needs, so -j 1 keeps to one thread\n"
         "  --self-test  run the lab's known signals through the scan and print expected beside measured\n"
         "  -h, --help   show this help and exit\n"
         "  --version    show the version and exit\n"
         "\n"
         "Formats: whatever libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, ...), at the file's own rate.\n"
         "Exit status: 0 when every file was analysed, 1 when any could not be (with --self-test: when any case\n"
         "failed), 2 for a usage error.\n";
}

ParsedOptions parseOptions(std::span<const std::string_view> args) {
  ParsedOptions out;
  Options& o = out.options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (optionsEnded || a == "-" || !a.starts_with('-')) {
      o.files.emplace_back(a);
      continue;
    }
    // The value of an option given as "--name=value", "-jN" or in the next argument.
    auto valueOf = [&](std::string_view name, std::string_view& value) {
      // Joined forms: "--a4=432" gives "432"; "-j" alone may also take its number directly, so
      // both "-j8" and "-j=8" give "8". "--jobs8" is not joined and falls through to the
      // exact-match test below.
      if (a.size() > name.size() && a.starts_with(name) && (a[name.size()] == '=' || name == "-j")) {
        value = a.substr(name.size() + (a[name.size()] == '=' ? 1 : 0));
        return true;
      }
      // Otherwise the option must match exactly, and its value is the next argument, consumed by
      // advancing the caller's index i.
      if (a != name) return false;
      if (i + 1 >= args.size()) {
        out.error = std::string(name) + " needs a value";
        // True with an error set means the option matched but its value is missing; each caller
        // checks out.error before reading value.
        return true;
      }
      value = args[++i];
      return true;
    };
    std::string_view value;
    if (a == "--") {
      optionsEnded = true;
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "--self-test") {
      o.selfTest = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (valueOf("--a4", value)) {
      if (!out.error.empty()) return out;
      if (value == "440") {
        o.a4 = 440;
      } else if (value == "432") {
        o.a4 = 432;
      } else {
        out.error = "--a4 takes 440 or 432, not " + std::string(value);
        return out;
      }
    } else if (valueOf("-j", value) || valueOf("--jobs", value)) {
      if (!out.error.empty()) return out;
      const auto n = wholeNumber(value);
      // Accepts 1 to 1024 only; 0 is rejected, so the one-per-core default comes only from leaving
      // -j out.
      if (!n || *n < 1 || *n > 1024) {
        out.error = "-j takes a number of files from 1 to 1024, not " + std::string(value);
        return out;
      }
      o.jobs = *n;
    } else {
      out.error = "unknown option " + std::string(a);
      return out;
    }
  }
  // Checked after the whole line, so "--help" anywhere in the line spares the need for a file.
  if (!o.help && !o.version && !o.selfTest && o.files.empty()) out.error = "no file given";
  return out;
}

}  // namespace ondaleum::analyze

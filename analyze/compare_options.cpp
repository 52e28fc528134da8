/*
 * Holds the help text and the argument parser for `ondaleum compare`. The parser takes any
 * argument not starting with '-' as a file, and so is "-"; after "--" every argument is a file.
 * `--a4` takes its value as the next argument or after '='. The first bad option stops parsing
 * with an error, and help or version skip the two-file check. For instance {"--a4=432", "a.wav",
 * "b.flac"} gives a4 432 and two files.
 */
#include "analyze/compare_options.hpp"

namespace ondaleum::analyze {

std::string compareUsageText() {
  return "Usage: ondaleum compare [options] A B\n"
         "Analyses two recordings as the lab's track panel does, lines B up with A and prints one JSON\n"
         "object: both records as 'ondaleum analyze' prints them, the offset between them with its\n"
         "confidence, the differences, and a summary in words. The offset is found by cross-correlating\n"
         "the two recordings' frame-by-frame loudness and pitch-class profiles.\n"
         "\n"
         "Options:\n"
         "  --csv        print the aligned per-second table instead (both recordings on A's time axis)\n"
         "  --a4 HZ      reference pitch: 440 (default) or 432, as for 'ondaleum analyze'\n"
         "  -h, --help   show this help and exit\n"
         "  --version    show the version and exit\n"
         "\n"
         "Exit status: 0 when both files were analysed, 1 when either could not be, 2 for a usage error.\n";
}

ParsedCompareOptions parseCompareOptions(std::span<const std::string_view> args) {
  ParsedCompareOptions out;
  CompareOptions& o = out.options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // A lone "-" is kept as a file name, not read as an option.
    if (optionsEnded || a == "-" || !a.starts_with('-')) {
      o.files.emplace_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--a4" || a.starts_with("--a4=")) {
      std::string_view value;
      if (a == "--a4") {
        if (i + 1 >= args.size()) {
          out.error = "--a4 needs a value";
          return out;
        }
        value = args[++i];
      } else {
        // The five characters of "--a4=" are dropped, keeping the value.
        value = a.substr(5);
      }
      // Only these exact strings pass: "440.0" or "441" is an error.
      if (value == "440" || value == "432") {
        o.a4 = value == "440" ? 440 : 432;
      } else {
        out.error = "--a4 takes 440 or 432, not " + std::string(value);
        return out;
      }
    } else {
      out.error = "unknown option " + std::string(a);
      return out;
    }
  }
  // `compare --help` with no files is therefore not a usage error.
  if (o.help || o.version) return out;
  if (o.files.size() != 2) {
    // None, one, or three or more files each get their own message.
    out.error = o.files.empty() ? "no file given" : o.files.size() == 1 ? "B is missing: give two files"
                                                                         : "give exactly two files, A and B";
  }
  return out;
}

}  // namespace ondaleum::analyze

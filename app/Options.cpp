/*
 * Turns the player's command line into a PlayerOptions, or into one line that says why it makes no
 * sense. ParseOptions walks the arguments once, handing values to small parsers that check form
 * and range. After the loop it checks the options against each other, so a conflict is found in
 * whichever order they were given. On failure the options may be partly filled in, so they are of
 * use only when it returns true.
 */
#include "app/Options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

constexpr double kMinFramesPerSecond = 0.01;
constexpr double kMaxFramesPerSecond = 1000;
// Bounds each side by itself. What the OpenGL at hand can draw is checked later, once there is a
// window.
constexpr int kMaxSide = 16384;
// Far past any movie, and well inside single precision.
constexpr double kMaxBeat = 1e6;
// A double holds whole numbers exactly far beyond this, so a frame number within it survives the
// trip from text through double to int64_t.
constexpr double kMaxFrame = 1e12;
constexpr int kMaxSupersample = 4;
constexpr int kMaxMotionBlurFrames = 64;
constexpr int kMaxDisplay = 63;
// The containers that take the H.264 video and AAC music the capture writes.
const char* const kVideoExtensions[] = {".mp4", ".mkv", ".mov"};

// Both ends are allowed. An infinite rate, which a fraction with a tiny denominator can give,
// fails the upper bound.
bool IsRate(double rate) { return rate >= kMinFramesPerSecond && rate <= kMaxFramesPerSecond; }

// In any case: the systems that ignore it in names mean the same file, and
// ffmpeg reads the container from the extension in any case.
bool HasVideoExtension(const std::string& file) {
  for (const char* extension : kVideoExtensions) {
    const size_t length = std::strlen(extension);
    // Refuses a name that is nothing but an extension, and keeps the index below from wrapping
    // around when the name is shorter than the extension.
    if (file.size() <= length) continue;
    bool same = true;
    for (size_t i = 0; i < length; ++i) {
      same = same && std::tolower(static_cast<unsigned char>(file[file.size() - length + i])) == extension[i];
    }
    if (same) return true;
  }
  return false;
}

// Accepts the text only when strtod consumes all of it, so "12abc" fails, and so do "inf" and
// "nan". The empty text needs its own check: strtod would stop at once, which is also the text's
// end, and it would pass as 0. The value may be written even when the result is false.
bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(*value);
}

// Reads a plain number or a fraction: "60000/1001" gives about 59.94. The split is at the first
// slash, so a second one lands in the denominator's text and is refused there. The denominator
// must be above 0, and a negative numerator then fails IsRate.
bool ParseRate(const std::string& text, double* rate) {
  size_t slash = text.find('/');
  if (slash == std::string::npos) return ParseNumber(text, rate) && IsRate(*rate);
  double numerator = 0, denominator = 0;
  if (!ParseNumber(text.substr(0, slash), &numerator) || !ParseNumber(text.substr(slash + 1), &denominator) ||
      denominator <= 0) {
    return false;
  }
  *rate = numerator / denominator;
  return IsRate(*rate);
}

// Goes through ParseNumber, so other spellings of a whole number pass too: "4.0" is 4 and "1e1" is
// 10, while "2.5" fails the floor test. The range is checked before the cast, and the value is
// left alone on failure.
bool ParseWhole(const std::string& text, int least, int most, int* value) {
  double number = 0;
  if (!ParseNumber(text, &number) || number < least || number > most || number != std::floor(number)) return false;
  *value = static_cast<int>(number);
  return true;
}

// The extension in lower case, such as ".mkv".
std::string ExtensionOf(const std::string& file) {
  const size_t dot = file.rfind('.');
  std::string extension = dot == std::string::npos ? "" : file.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Why the codec cannot go into the file's container, or empty.
std::string ContainerRefusal(VideoCodec codec, const std::string& file) {
  // The name has already passed HasVideoExtension when ParseOptions asks, so the extension is
  // .mp4, .mkv or .mov. That is why refusing .mp4 alone leaves ProRes just the two containers the
  // message names.
  const std::string extension = ExtensionOf(file);
  if (codec == VideoCodec::kFfv1 && extension != ".mkv") return "--codec ffv1 writes .mkv files, not '" + file + "'";
  if (codec == VideoCodec::kProres && extension == ".mp4") {
    return "--codec prores writes .mov or .mkv files, not '" + file + "'";
  }
  return {};
}

bool ParseFrameRange(const std::string& text, std::pair<int64_t, int64_t>* range) {
  size_t colon = text.find(':');
  double first = 0, last = 0;
  if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), &first) ||
      !ParseNumber(text.substr(colon + 1), &last)) {
    return false;
  }
  // Both ends belong to the range: "0:599" is 600 frames and "5:5" is one. Checking only the last
  // frame against the limit is enough, because the first is never above it.
  if (first < 0 || last < first || first != std::floor(first) || last != std::floor(last) || last > kMaxFrame) {
    return false;
  }
  *range = {static_cast<int64_t>(first), static_cast<int64_t>(last)};
  return true;
}

// The sides need not be whole: "2.39:1" gives 2.39 and "16:9" about 1.78. Both are checked to be
// above 0 before either is divided by. A result is therefore never 0, which PlayerOptions keeps
// for no shape asked.
bool ParseAspect(const std::string& text, double* aspect) {
  const size_t colon = text.find(':');
  double w = 0, h = 0;
  if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), &w) ||
      !ParseNumber(text.substr(colon + 1), &h)) {
    return false;
  }
  // Wider than 8:1 or taller than 1:8 leaves nothing to see.
  if (!(w > 0 && h > 0) || w / h > 8 || h / w > 8) return false;
  *aspect = w / h;
  return true;
}

bool ParseSize(const std::string& text, int* width, int* height) {
  size_t x = text.find('x');
  double w = 0, h = 0;
  if (x == std::string::npos || !ParseNumber(text.substr(0, x), &w) || !ParseNumber(text.substr(x + 1), &h)) {
    return false;
  }
  // Both sides must pass before either is stored, so a width of 0 keeps meaning that no size was
  // given. The limits also keep the casts to int in range.
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || w != std::floor(w) || h != std::floor(h)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

// The ranges and defaults are spelled out by hand here and again in the messages of ParseOptions,
// so a change to one of the limits above, or to a default in PlayerOptions, has to be made in the
// texts as well.
const char* Usage() {
  return "usage: player [options] [FOLDER]\n"
         "Plays the production in FOLDER, or else in the working directory, or else beside the\n"
         "player: demo.mp3, loading.qmx, demo.qmx and engine/main/.\n"
         "  --help             show this text\n"
         "  --version          show the player's version\n"
         "  --windowed         play in a window instead of full screen\n"
         "  --size WxH         play in a window of this size, or capture at it (default 1280x720)\n"
         "  --setup            choose the monitor, full screen or a window, the picture's shape and\n"
         "                     more before the show; the choices are remembered for the next --setup\n"
         "  --loop             start again at the end, until Escape\n"
         "  --display N        play on monitor N (0 is the first; --setup lists them)\n"
         "  --aspect W:H       keep the picture this shape, such as 16:9, with black bars around it\n"
         "  --dev              development mode, in a window: reloads changed stubs and demo.qmx,\n"
         "                     with a timeline to click; F1 lists its keys; plays from --from to --to\n"
         "                     and starts again\n"
         "  --check            read the whole production without playing it, build every shader, and\n"
         "                     list every problem found with where it is; exit 1 on errors\n"
         "  --json, --strict   with --check: list as JSON; warnings fail too\n"
         "  --pack FOLDER OUT  write the production in FOLDER to the new folder OUT with every image,\n"
         "                     model and stub file its documents name embedded in them\n"
         "  --vsync on|off     wait for the display between frames, or not\n"
         "  --msaa 1|2|4|8     samples a pixel, for smooth edges (default 4; 1 turns it off)\n"
         "  --capture DIR      render every frame to DIR/frame-000000.png, no window or sound\n"
         "  --video FILE       render to a video with the music: .mp4, .mkv or .mov (needs ffmpeg,\n"
         "                     and ffprobe to read the finished video back)\n"
         "  --codec NAME       the video's codec: h264 (the default), hevc, ffv1 (lossless RGB, .mkv)\n"
         "                     or prores (ProRes 4444, .mov or .mkv)\n"
         "  --crf N            h264 and hevc quality from 0 (lossless) to 51, lower is better\n"
         "                     (default 18)\n"
         "  --supersample N    capture each frame at N times the size (1 to 4) and filter it down\n"
         "  --motion-blur N    capture each frame as the mean of N pictures (1 to 64) over half a\n"
         "                     frame's time\n"
         "  --fps N            capture frame rate from 0.01 to 1000, such as 60, 59.94 or 60000/1001\n"
         "                     (default 60)\n"
         "  --frames FIRST:LAST  write only these frames of the capture, numbered as in the whole:\n"
         "                     shards of one capture can run in separate processes\n"
         "  --frame-count      print how many frames a capture with these options has, and end\n"
         "  --from BEAT        start at this beat\n"
         "  --to BEAT          end at this beat (default: the end of the movie)\n";
}

// Starts at 1 because argv[0] is the program's name. An option given twice takes its last value,
// but the production's folder may be given only once.
bool ParseOptions(int argc, const char* const* argv, PlayerOptions* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    // Takes the argument after the option and moves the loop's own index past it, so it is not
    // read as an option in turn. It is taken whatever it looks like: in "--from -1" the "-1"
    // reaches the number check and gets that option's message.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = option + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string text;
    double number;
    if (option == "--help" || option == "-h") {
      options->help = true;
    } else if (option == "--version") {
      options->version = true;
    } else if (option == "--windowed") {
      options->windowed = true;
    } else if (option == "--loop") {
      options->loop = true;
    } else if (option == "--dev") {
      options->dev = true;
    } else if (option == "--setup") {
      options->setup = true;
    } else if (option == "--check") {
      options->check = true;
    } else if (option == "--pack") {
      // Takes two arguments, so it does its own count instead of calling value twice: "player
      // --pack A B" has argc 4, and with i at 1 the last index needed is 3.
      if (i + 2 >= argc) {
        *error = "--pack needs the production's folder and a new folder to write";
        return false;
      }
      // The folder to pack shares its field with the plain FOLDER argument. One given earlier is
      // caught here; one given later finds the field filled and ends in the last branch of the
      // chain.
      if (!options->folder.empty()) {
        *error = "one production folder only, not also '" + std::string(argv[i + 1]) + "'";
        return false;
      }
      options->folder = argv[++i];
      options->packFolder = argv[++i];
      // An empty packFolder is how the rest of the program knows that nothing is to be packed, so
      // an empty name cannot be let through.
      if (options->packFolder.empty() || options->folder.empty()) {
        *error = "--pack wants two folder names";
        return false;
      }
    } else if (option == "--json") {
      options->checkJson = true;
    } else if (option == "--strict") {
      options->checkStrict = true;
    } else if (option == "--frame-count") {
      options->frameCount = true;
    } else if (option == "--size") {
      if (!value(&text)) return false;
      if (!ParseSize(text, &options->width, &options->height)) {
        *error = "--size wants WIDTHxHEIGHT in pixels, such as 1280x720, not '" + text + "'";
        return false;
      }
    } else if (option == "--display") {
      if (!value(&text)) return false;
      if (!ParseWhole(text, 0, kMaxDisplay, &options->display)) {
        *error = "--display wants a monitor's number, 0 for the first, not '" + text + "'";
        return false;
      }
    } else if (option == "--aspect") {
      if (!value(&text)) return false;
      if (!ParseAspect(text, &options->aspect)) {
        *error = "--aspect wants WIDTH:HEIGHT, such as 16:9 or 2.39:1, not '" + text + "'";
        return false;
      }
    } else if (option == "--vsync") {
      if (!value(&text)) return false;
      if (text != "on" && text != "off") {
        *error = "--vsync wants on or off, not '" + text + "'";
        return false;
      }
      // Stays unset without the option, and RunPlayer then leaves the window's swap interval as it
      // is.
      options->vsync = text == "on";
    } else if (option == "--capture") {
      if (!value(&options->captureFolder)) return false;
      // Capturing() tells a capture by a name that is not empty; an empty one would quietly play
      // the show instead.
      if (options->captureFolder.empty()) {
        *error = "--capture wants a folder name";
        return false;
      }
    } else if (option == "--video") {
      if (!value(&options->videoFile)) return false;
      if (!HasVideoExtension(options->videoFile)) {
        *error = "--video writes .mp4, .mkv or .mov files: name the file so, not '" + options->videoFile + "'";
        return false;
      }
    } else if (option == "--msaa") {
      if (!value(&text)) return false;
      if (text != "1" && text != "2" && text != "4" && text != "8") {
        *error = "--msaa wants 1, 2, 4 or 8 samples a pixel, not '" + text + "'";
        return false;
      }
      options->msaaSamples = std::atoi(text.c_str());
    } else if (option == "--codec") {
      if (!value(&text)) return false;
      if (!VideoCodecNamed(text, &options->video.codec)) {
        *error = "--codec wants h264, hevc, ffv1 or prores, not '" + text + "'";
        return false;
      }
      // The setting alone cannot tell a codec that was asked for from the same one left as the
      // default, and the check against --video needs to know. crfGiven does the same for --crf.
      options->videoCodecGiven = true;
    } else if (option == "--crf") {
      if (!value(&text)) return false;
      if (!ParseWhole(text, 0, VideoSettings::kMaxCrf, &options->video.crf)) {
        *error = "--crf wants a whole number from 0 to 51, not '" + text + "'";
        return false;
      }
      options->crfGiven = true;
    } else if (option == "--supersample") {
      if (!value(&text)) return false;
      if (!ParseWhole(text, 1, kMaxSupersample, &options->supersample)) {
        *error = "--supersample wants a whole number from 1 to 4, not '" + text + "'";
        return false;
      }
    } else if (option == "--motion-blur") {
      if (!value(&text)) return false;
      if (!ParseWhole(text, 1, kMaxMotionBlurFrames, &options->motionBlurFrames)) {
        *error = "--motion-blur wants a whole number of pictures from 1 to 64, not '" + text + "'";
        return false;
      }
    } else if (option == "--fps") {
      if (!value(&text)) return false;
      if (!ParseRate(text, &options->framesPerSecond)) {
        *error = "--fps wants a rate from 0.01 to 1000, such as 60, 59.94 or 60000/1001, not '" + text + "'";
        return false;
      }
      // Kept only once the rate has parsed, so the text and framesPerSecond always describe the
      // same rate.
      options->fps = text;
    } else if (option == "--frames") {
      if (!value(&text)) return false;
      std::pair<int64_t, int64_t> range;
      if (!ParseFrameRange(text, &range)) {
        *error = "--frames wants FIRST:LAST frame numbers, such as 0:599, not '" + text + "'";
        return false;
      }
      options->frames = range;
    } else if (option == "--from" || option == "--to") {
      if (!value(&text)) return false;
      // The order matters: number has no value yet when ParseNumber refuses an empty text, and the
      // || stops before it is read. At the upper limit neighbouring floats are 1/16 of a beat
      // apart, so the cast below still keeps a useful position.
      if (!ParseNumber(text, &number) || number < 0 || number > kMaxBeat) {
        *error = option + " wants a beat from 0 to 1000000, not '" + text + "'";
        return false;
      }
      (option == "--from" ? options->fromBeat : options->toBeat) = static_cast<float>(number);
    } else if (!option.empty() && option[0] != '-' && options->folder.empty()) {
      // The first argument that is neither empty nor starts with a dash. A second one falls
      // through to the error below, which words it differently from an unknown option.
      options->folder = option;
    } else {
      *error = option.empty() || option[0] == '-' ? "unknown option '" + option + "'"
                                                  : "one production folder only, not also '" + option + "'";
      return false;
    }
  }
  // From here on the options are checked as a whole. The first conflict found is the one reported,
  // and later checks may rely on what earlier ones have ruled out.
  if ((options->checkJson || options->checkStrict) && !options->check) {
    *error = "--json and --strict are for --check";
    return false;
  }
  // Capturing() is also true for --frame-count, so that is refused along with --capture and
  // --video, here and in the checks below that use it.
  if (options->check && (options->dev || options->Capturing() || options->windowed || options->loop)) {
    *error = "--check only reads the production; it neither plays nor captures";
    return false;
  }
  if (!options->packFolder.empty() &&
      (options->check || options->dev || options->Capturing() || options->windowed || options->loop)) {
    *error = "--pack only writes the packed production; it neither checks, plays nor captures";
    return false;
  }
  // --windowed, --size and --loop may stand beside --setup, since they too are about playing.
  if (options->setup && (options->dev || options->Capturing() || options->check || !options->packFolder.empty())) {
    *error = "--setup is for playing the show";
    return false;
  }
  if (options->dev && options->Capturing()) {
    *error = "--dev plays in a window; it cannot capture";
    return false;
  }
  // Names the two outputs instead of asking Capturing(), because --frame-count alone counts the
  // whole capture and has no use for a range.
  if (options->frames && options->captureFolder.empty() && options->videoFile.empty()) {
    *error = "--frames is for --capture and --video";
    return false;
  }
  // Equal beats are refused too, so "--to 0" alone fails: 0 is not after the default start of 0.
  // The movie's length is not known yet; SpanOf holds both beats against it after loading.
  if (options->toBeat && *options->toBeat <= options->fromBeat.value_or(0.0f)) {
    *error = "--to must come after --from (which is 0 when not given)";
    return false;
  }
  if ((options->videoCodecGiven || options->crfGiven) && options->videoFile.empty()) {
    *error = "--codec and --crf are for --video";
    return false;
  }
  // The check above has made sure there is a video file. The wording has two cases only, so
  // another codec that takes no CRF would need its own.
  if (options->crfGiven && !TakesCrf(options->video.codec)) {
    *error = std::string("--crf sets the quality of h264 and hevc; ") +
             (options->video.codec == VideoCodec::kFfv1 ? "ffv1 keeps every pixel" : "prores keeps its own quality");
    return false;
  }
  if (!options->videoFile.empty()) {
    // Waits until all arguments are read, because --codec may come after --video.
    const std::string refusal = ContainerRefusal(options->video.codec, options->videoFile);
    if (!refusal.empty()) {
      *error = refusal;
      return false;
    }
  }
  if (options->aspect > 0 && options->Capturing()) {
    *error = "--aspect is for playing: a capture's --size gives its shape";
    return false;
  }
  if (options->aspect > 0 && options->dev) {
    *error = "--aspect is for playing: in --dev, the window's shape is the picture's";
    return false;
  }
  // A value of 1 is the default and changes nothing, so "--supersample 1" is accepted even when
  // playing.
  if ((options->supersample > 1 || options->motionBlurFrames > 1) && !options->Capturing()) {
    *error = "--supersample and --motion-blur are for --capture and --video";
    return false;
  }
  // 4:2:0 stores colour for pairs of pixels.
  if (!options->videoFile.empty() && NeedsEvenSize(options->video.codec) && options->width &&
      (options->width % 2 || options->height % 2)) {
    *error = "--video needs an even width and height, not " + std::to_string(options->width) + "x" +
             std::to_string(options->height);
    return false;
  }
  return true;
}

}  // namespace app

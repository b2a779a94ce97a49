// The shader compiler's side of the device layer: compiling and linking
// programs, sharing them between passes, telling a compiler's messages by
// the stub and line they are about, and reflecting a program's uniforms,
// samplers and attributes.
#include <GL/glew.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "core/NodeType.h"
#include "render/OpenGLAPI.h"

using namespace core;

namespace render {

namespace {

// A name's place in this list is the usage code AttributeUsage returns, so reordering the list
// changes what each attribute means. The loop there counts to four by itself and has to grow with
// it.
const char* const kAttributeNames[] = {"aPosition", "aTexCoord", "aNormal", "aTangent"};

// A type outside these five, an int or a mat3 for instance, becomes Void. ReflectUniformBlock
// still lists such a uniform, with its name and offset.
int32_t UniformTypeCode(GLenum type) {
  switch (type) {
    case GL_FLOAT: return NodeType::Float;
    case GL_FLOAT_VEC2: return NodeType::Vec2;
    case GL_FLOAT_VEC3: return NodeType::Vec3;
    case GL_FLOAT_VEC4: return NodeType::Vec4;
    case GL_FLOAT_MAT4: return NodeType::Mat4;
    default: return NodeType::Void;
  }
}

// As for uniforms, except that a matrix becomes Void too: in GLSL a mat4 attribute takes four
// locations, not one.
int32_t AttributeTypeCode(GLenum type) {
  int32_t code = UniformTypeCode(type);
  return code == NodeType::Mat4 ? NodeType::Void : code;
}

// The match is exact, case included: "aNormal" gives 2, "anormal" gives kUnknownAttribute.
int32_t AttributeUsage(const std::string& name) {
  for (int32_t i = 0; i < 4; ++i) {
    if (name == kAttributeNames[i]) return i;
  }
  return kUnknownAttribute;
}

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The length OpenGL reports counts the closing zero, so 1 also means an empty log.
  if (length <= 1) return {};
  std::string log(static_cast<size_t>(length), '\0');
  GLsizei written = 0;
  if (isProgram) {
    glGetProgramInfoLog(object, length, &written, log.data());
  } else {
    glGetShaderInfoLog(object, length, &written, log.data());
  }
  // `written` leaves out the closing zero, so this cuts it off, along with anything the driver
  // reserved but did not fill.
  log.resize(static_cast<size_t>(std::max(written, 0)));
  return log;
}

// The part and its line for a line of the text, or null. A line the
// builder added after a part (where an unterminated comment or a lost "}"
// is found) is the part's last: the mistake is in that stub.
const SourcePart* PartOf(const std::vector<SourcePart>& parts, int64_t line, int32_t* partLine) {
  // The nearest part that starts at or before the line, kept in case no part holds the line
  // itself.
  const SourcePart* before = nullptr;
  for (const SourcePart& part : parts) {
    int64_t index = line - part.firstLine;
    if (index >= 0 && !part.lines.empty() && (!before || part.firstLine > before->firstLine)) before = &part;
    if (index < 0 || index >= static_cast<int64_t>(part.lines.size())) continue;
    *partLine = part.lines[static_cast<size_t>(index)];
    return &part;
  }
  // For a line ahead of every part nothing is found: the result is null and `partLine` keeps the
  // caller's value.
  if (before) *partLine = before->lines.back();
  return before;
}

// On the line of SHADER the compiler counts columns in the text SHADER
// stands for; a maker counts them in the stub. `open` is where "(12)"
// would start in `line`.
void ShiftShaderColumn(const SourcePart& part, int64_t textLine, std::string& line, size_t open) {
  // `shaderLine` counts from the part's first line in the text, and a negative one means there is
  // no column to shift.
  if (part.shaderLine < 0 || textLine - part.firstLine != part.shaderLine) return;
  if (open >= line.size() || line[open] != '(') return;
  const size_t close = line.find(')', open);
  // At most nine digits get through, so std::stoll below cannot overflow. Empty brackets or a
  // missing ")" leave the line as it was.
  if (close == std::string::npos || close == open + 1 || close - open > 10) return;
  const std::string digits = line.substr(open + 1, close - open - 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return;
  int64_t column = std::stoll(digits);
  const int64_t macroLength = 6;  // "SHADER"
  // With shaderColumn 5 and shaderLength 20, column 30 lies behind the expansion and becomes 30 -
  // (20 - 6) = 16. Column 12 lies inside it and becomes 5, where the macro starts. Column 4 stays.
  if (column >= part.shaderColumn + part.shaderLength) {
    column -= part.shaderLength - macroLength;
  } else if (column > part.shaderColumn) {
    column = part.shaderColumn;
  }
  line.replace(open + 1, close - open - 1, std::to_string(column));
}

// "0:33(12): error: ..." (Mesa) or "ERROR: 0:33: ..." becomes
// "name:8(12): error: ..." when line 33 of the text is line 8 of a part.
std::string NameParts(const std::string& log, const std::vector<SourcePart>& parts) {
  std::string out;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // The newline stays with its line, so the pieces join up again unchanged. A last line without
    // one is taken to the end of the log.
    end = end == std::string::npos ? log.size() : end + 1;
    std::string line = log.substr(start, end - start);
    // rfind with position 0 tests for a prefix only. The 7 and 9 are the lengths of the two
    // prefixes, which stay in front of the part's name.
    size_t first = line.rfind("ERROR: ", 0) == 0 ? 7 : (line.rfind("WARNING: ", 0) == 0 ? 9 : 0);
    size_t colon = line.find(':', first);
    // The first character after the line number: in "0:33(12)" `colon` is 1 and `digits` is 4, the
    // place of the bracket.
    size_t digits = colon == std::string::npos ? 0 : line.find_first_not_of("0123456789", colon + 1);
    // Both numbers must be plain digits with something after the second, or the line is copied
    // untouched. The line number may have nine digits at most, which std::stoll can hold.
    bool numbered = colon != std::string::npos && colon > first && digits != std::string::npos && digits > colon + 1 &&
                    digits - colon - 1 < 10 && line.find_first_not_of("0123456789", first) == colon;
    int32_t partLine = 0;
    const int64_t textLine = numbered ? std::stoll(line.substr(colon + 1, digits - colon - 1)) : 0;
    const SourcePart* part = numbered ? PartOf(parts, textLine, &partLine) : nullptr;
    if (part) {
      // This has to come before the replacement below, which changes the line's length and would
      // leave `digits` pointing at the wrong place.
      ShiftShaderColumn(*part, textLine, line, digits);
      line.replace(first, digits - first, part->name + ":" + std::to_string(partLine));
    }
    out += line;
    start = end;
  }
  return out;
}

// Joins the names for the linker's message, as in "a, b".
std::string PartNames(const std::vector<SourcePart>& parts) {
  std::string names;
  for (const SourcePart& part : parts) names += (names.empty() ? "" : ", ") + part.name;
  return names.empty() ? "none" : names;
}

// Lets the link error go on with its list of stubs on the same line as the end of the linker's
// log.
std::string TrimmedEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Fills in the block's size and its variables. If the linker kept no block called "Uniforms", the
// result is left as it came.
void ReflectUniformBlock(GLuint program, ShaderProgram& result) {
  GLuint block = glGetUniformBlockIndex(program, "Uniforms");
  if (block == GL_INVALID_INDEX) return;
  // Values come back in the order asked for: the number of variables first, then the bytes the
  // block needs.
  const GLenum blockProperties[] = {GL_NUM_ACTIVE_VARIABLES, GL_BUFFER_DATA_SIZE};
  GLint blockValues[2] = {0, 0};
  glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 2, blockProperties, 2, nullptr, blockValues);
  result.uniformBlockSize = blockValues[1];
  if (blockValues[0] <= 0) return;
  // These are indices into the program's list of uniforms, not locations, and the queries below
  // take them as such.
  std::vector<GLint> indices(static_cast<size_t>(blockValues[0]));
  const GLenum activeVariables = GL_ACTIVE_VARIABLES;
  glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 1, &activeVariables, blockValues[0], nullptr,
                         indices.data());
  for (GLint index : indices) {
    // The name before the location: apitrace's replayer maps a traced
    // location only by a name it has already seen.
    const GLenum nameLength = GL_NAME_LENGTH;
    GLint length = 0;
    glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(index), 1, &nameLength, 1, nullptr, &length);
    // The reported length includes the closing zero. At least one character is kept so that the
    // query always has a buffer to write to.
    std::string name(static_cast<size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetProgramResourceName(program, GL_UNIFORM, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()),
                             &written, name.data());
    name.resize(static_cast<size_t>(std::max(written, 0)));
    const GLenum properties[] = {GL_NAME_LENGTH, GL_TYPE, GL_LOCATION, GL_OFFSET};
    GLint values[4] = {0, 0, 0, 0};
    glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(index), 4, properties, 4, nullptr, values);
    // values[1] is the type and values[3] the byte offset within the block, following the order of
    // `properties`.
    result.uniforms.push_back({name, UniformTypeCode(static_cast<GLenum>(values[1])), values[3]});
  }
}

struct ActiveVariable {
  std::string name;
  GLenum type;
};

// The active uniforms or attributes of a program, by name and type:
// `getActive` is glGetActiveUniform or glGetActiveAttrib.
template <typename GetActive>
std::vector<ActiveVariable> ActiveVariables(GLuint program, GLenum countQuery, GLenum lengthQuery,
                                            GetActive getActive) {
  GLint count = 0, maxLength = 0;
  glGetProgramiv(program, countQuery, &count);
  glGetProgramiv(program, lengthQuery, &maxLength);
  // One buffer, as long as the longest name, serves all the variables.
  std::string buffer(static_cast<size_t>(std::max(maxLength, 1)), '\0');
  std::vector<ActiveVariable> variables;
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    getActive(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
              buffer.data());
    // Only `length` characters are copied, because the buffer may still hold the tail of a longer
    // name from an earlier round.
    variables.push_back({std::string(buffer.data(), static_cast<size_t>(std::max(length, 0))), type});
  }
  return variables;
}

void ReflectSamplers(GLuint program, ShaderProgram& result) {
  for (const auto& [name, type] :
       ActiveVariables(program, GL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform)) {
    // The active uniforms also include the members of the block, which this drops, as it does
    // other sampler types such as cube maps.
    if (type != GL_SAMPLER_2D && type != GL_SAMPLER_2D_SHADOW && type != GL_SAMPLER_2D_MULTISAMPLE) continue;
    result.samplers.push_back({name, glGetUniformLocation(program, name.c_str())});
  }
}

void ReflectAttributes(GLuint program, ShaderProgram& result) {
  for (const auto& [name, type] :
       ActiveVariables(program, GL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib)) {
    GLint location = glGetAttribLocation(program, name.c_str());
    // Built-in inputs such as gl_VertexID can be listed as active but have no location, so there
    // is nothing to bind.
    if (location < 0) continue;
    int32_t usage = AttributeUsage(name);
    // An unknown name is reported but still listed, with kUnknownAttribute as its usage.
    if (usage == kUnknownAttribute) {
      Logger::Print(LogLevel::Error, L"[OpenGLAPI::CreateShaderFromSource():346]: ",
                    "Unrecognized vertex attribute name: %s", name.c_str());
    }
    result.attributes.push_back({name, AttributeTypeCode(type), location, usage});
  }
}

}  // namespace

// Returns the shader, attached to `program`, or 0 once it has logged the errors and deleted the
// shader. The program stays the caller's to delete in both cases.
GLuint CompileAndAttachShader(GLuint program, GLenum stage, const std::string& source,
                              const std::vector<SourcePart>& parts) {
  GLuint shader = glCreateShader(stage);
  const GLchar* text = source.c_str();
  GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) {
    glAttachShader(program, shader);
    return shader;
  }
  // The whole text goes to the log ahead of the errors, which name stubs and their lines rather
  // than lines of this text.
  Logger::Print(LogLevel::Info, L"[CompileAndAttachShader():138]: ", "\n%s", source.c_str());
  Logger::Print(LogLevel::Error, L"[CompileAndAttachShader():144]: ", "%s",
                NameParts(InfoLog(shader, false), parts).c_str());
  glDeleteShader(shader);
  return 0;
}

ShaderProgram::~ShaderProgram() {
  // A name OpenGL hands out again must not pass for this program.
  if (openGLAPI) openGLAPI->ForgetProgram(program, uniformBuffer);
  if (uniformBuffer) glDeleteBuffers(1, &uniformBuffer);
  // Deleting a program detaches its shaders. A shader deleted while attached would only be marked
  // and go with the program, so the order of these calls is free.
  if (program) glDeleteProgram(program);
  if (vertexShader) glDeleteShader(vertexShader);
  if (fragmentShader) glDeleteShader(fragmentShader);
}

// Passes with the same two texts share one program. The table holds only weak pointers, so a
// program lives as long as someone outside holds it. On a hit the parts are not looked at, since
// they serve only for messages.
std::shared_ptr<ShaderProgram> OpenGLAPI::CreateShaderFromSource(const std::string& vertexSource,
                                                                 const std::string& fragmentSource,
                                                                 const std::vector<SourcePart>& vertexParts,
                                                                 const std::vector<SourcePart>& fragmentParts) {
  auto key = std::make_pair(vertexSource, fragmentSource);
  auto found = programsBySource_.find(key);
  if (found != programsBySource_.end()) {
    if (std::shared_ptr<ShaderProgram> shared = found->second.lock()) return shared;
  }
  std::shared_ptr<ShaderProgram> linked = LinkProgram(vertexSource, fragmentSource, vertexParts, fragmentParts);
  // A failure is not remembered: asking again with the same texts compiles and logs them again.
  if (!linked) return nullptr;
  // Programs no pass uses any more are gone; so are their entries.
  for (auto entry = programsBySource_.begin(); entry != programsBySource_.end();) {
    entry = entry->second.expired() ? programsBySource_.erase(entry) : std::next(entry);
  }
  // The key is moved only here, after its last use in the lookup.
  programsBySource_[std::move(key)] = linked;
  return linked;
}

std::shared_ptr<ShaderProgram> OpenGLAPI::LinkProgram(const std::string& vertexSource,
                                                      const std::string& fragmentSource,
                                                      const std::vector<SourcePart>& vertexParts,
                                                      const std::vector<SourcePart>& fragmentParts) {
  // Attempts are counted, including those that fail below. A program found in the table adds
  // nothing.
  ++programsLinked_;
  GLuint program = glCreateProgram();
  GLuint vertexShader = CompileAndAttachShader(program, GL_VERTEX_SHADER, vertexSource, vertexParts);
  if (!vertexShader) {
    Logger::PrintW(LogLevel::Warning, L"[OpenGLAPI::CreateShaderFromSource():168]: ",
                   L"Vertex shader compilation failed.");
    // The failed shader is already deleted, so only the program is left to clean up.
    glDeleteProgram(program);
    return nullptr;
  }
  GLuint fragmentShader = CompileAndAttachShader(program, GL_FRAGMENT_SHADER, fragmentSource, fragmentParts);
  if (!fragmentShader) {
    Logger::PrintW(LogLevel::Warning, L"[OpenGLAPI::CreateShaderFromSource():176]: ",
                   L"Fragment shader compilation failed.");
    glDeleteProgram(program);
    glDeleteShader(vertexShader);
    return nullptr;
  }
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  std::string log = InfoLog(program, true);
  // A driver may have remarks on a link that succeeded. The link status, not the presence of a
  // log, decides whether the program is used.
  if (!log.empty() && linked == GL_TRUE) {
    Logger::Print(LogLevel::Warning, L"[OpenGLAPI::CreateShaderFromSource():199]: ", "Shader compiler: %s",
                  log.c_str());
  } else if (!log.empty()) {
    // The linker knows no stubs: name those of both stages.
    Logger::Print(LogLevel::Error, L"[OpenGLAPI::CreateShaderFromSource():197]: ",
                  "Can't link shader: %s (vertex stubs: %s; fragment stubs: %s)", TrimmedEnd(log).c_str(),
                  PartNames(vertexParts).c_str(), PartNames(fragmentParts).c_str());
  }
  if (linked != GL_TRUE) {
    glDeleteProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return nullptr;
  }
  // From here the ShaderProgram owns the three names and its destructor deletes them, so no path
  // below cleans up by hand.
  auto result = std::make_shared<ShaderProgram>();
  result->program = program;
  result->vertexShader = vertexShader;
  result->fragmentShader = fragmentShader;
  ReflectUniformBlock(program, *result);
  ReflectSamplers(program, *result);
  ReflectAttributes(program, *result);
  // Without uniforms in a block there is no buffer to make, and the destructor skips a buffer name
  // of 0.
  if (result->uniformBlockSize > 0) {
    glGenBuffers(1, &result->uniformBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, result->uniformBuffer);
    // The null pointer reserves the storage without filling it, so the contents are undefined
    // until the first upload.
    glBufferData(GL_UNIFORM_BUFFER, result->uniformBlockSize, nullptr, GL_DYNAMIC_DRAW);
    // The generic binding moved, and the block's binding did not.
    uniformBlockBuffer = kUnknownName;
  }
  return result;
}

}  // namespace render

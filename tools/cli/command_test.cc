// One argument grammar for every command: what a command line gives each
// option and operand, and what it refuses, said by name.
#include "cli/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talven::tools {
namespace {

std::string joined(const Args& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

// A command of two operands at most, a flag and an option with a value,
// which records what it was given.
struct Sample {
  std::vector<std::string> taken;  // "name=value", in order
  Command command{"sample",
                  {"ROOT [--text] [--flag]"},
                  "Does nothing.\n",
                  {{"text", "TEXT", "a text, any text",
                    [this](const std::string& value) {
                      if (value == "bad") return std::string("--text cannot be bad");
                      taken.push_back("text=" + value);
                      return std::string();
                    }},
                   {"flag", nullptr, "a flag",
                    [this](const std::string&) {
                      taken.push_back("flag");
                      return std::string();
                    }}},
                  "",
                  "Exit status: 0.\n"};
};

TEST(ParseCommandLine, OneGrammarForEveryCommand) {
  const struct {
    Args args;
    int status;
    Args operands;                   // when the parse goes on
    std::vector<std::string> taken;  // by the options, in order
    std::string err;                 // in standard error ("" for none)
    bool help = false;               // the help was printed
  } cases[] = {
      {{"R", "--text", "a b", "--flag"}, kToolOk, {"R"}, {"text=a b", "flag"}, ""},
      {{"--text=x=y", "R"}, kToolOk, {"R"}, {"text=x=y"}, ""},
      // A value is taken as it is, a leading '-' and all.
      {{"R", "--text", "-h"}, kToolOk, {"R"}, {"text=-h"}, ""},
      {{"R", "--text", "--flag"}, kToolOk, {"R"}, {"text=--flag"}, ""},
      {{"R", "--", "--flag", "-h"}, kToolOk, {"R", "--flag", "-h"}, {}, ""},
      {{"-", "R"}, kToolOk, {"-", "R"}, {}, ""},
      {{"R", "-h", "--text"}, kToolOk, {}, {}, "", true},
      {{"--help"}, kToolOk, {}, {}, "", true},
      {{"R", "--fast"}, kToolUsage, {}, {}, "talven-book sample: unknown option --fast\n"},
      {{"R", "--fast=1"}, kToolUsage, {}, {}, "talven-book sample: unknown option --fast\n"},
      {{"R", "-x"}, kToolUsage, {}, {}, "talven-book sample: unknown option -x\n"},
      {{"R", "--fla"}, kToolUsage, {}, {}, "unknown option --fla (did you mean --flag?)"},
      {{"R", "--text"}, kToolUsage, {}, {}, "talven-book sample: --text needs a value\n"},
      {{"R", "--flag=yes"}, kToolUsage, {}, {}, "talven-book sample: --flag takes no value\n"},
      // --help is an option like the others: in full, without a value.
      {{"R", "--help=1"}, kToolUsage, {}, {}, "talven-book sample: --help takes no value\n"},
      {{"R", "--hel"}, kToolUsage, {}, {}, "unknown option --hel (did you mean --help?)"},
      {{"R", "--text", "bad"}, kToolUsage, {}, {}, "talven-book sample: --text cannot be bad\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    Sample sample;
    int status = -1;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::optional<Args> operands = parse_command_line(sample.command, c.args, status);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(operands.has_value(), c.status == kToolOk && !c.help);
    if (operands) {
      EXPECT_EQ(*operands, c.operands);
      EXPECT_EQ(sample.taken, c.taken);
    }
    if (c.err.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
      // A usage error shows the usage lines and where the help is.
      EXPECT_NE(err.find("Usage: talven-book sample ROOT [--text TEXT] [--flag]\n"
                         "Try 'talven-book sample --help'.\n"),
                std::string::npos)
          << err;
    }
    EXPECT_EQ(out, c.help ? help_text(sample.command) : "");
  }
}

// The usage lines and the option list come from the command's own table,
// wrapped under their first word.
TEST(HelpText, UsageLinesAndOptionsFromOneTable) {
  Sample sample;
  sample.command.forms.push_back("--text COUNT");
  sample.command.options[0].help = std::string(30, 'x') + " " + std::string(50, 'y');
  EXPECT_EQ(help_text(sample.command),
            "Usage: talven-book sample ROOT [--text TEXT] [--flag]\n"
            "       talven-book sample --text TEXT COUNT\n"
            "\n"
            "Does nothing.\n"
            "\n"
            "  --text TEXT  " + std::string(30, 'x') + "\n"
            "               " + std::string(50, 'y') + "\n"
            "  --flag       a flag\n"
            "\n"
            "Exit status: 0.\n");
  sample.command.forms = {"ROOT [--text] [--flag] [--text] [--flag] [--text] [--flag] [--text]"};
  EXPECT_EQ(usage_lines(sample.command),
            "Usage: talven-book sample ROOT [--text TEXT] [--flag] [--text TEXT] [--flag]\n"
            "                          [--text TEXT] [--flag] [--text TEXT]\n");
}

}  // namespace
}  // namespace talven::tools

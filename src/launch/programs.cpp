/*
 * Starts external programs through the dos_ layer. run_program hands the arguments after argument
 * zero to dos_run_program. run_tool, run_tool_command_line and run_parsed_command look the program
 * up with dos_find_program and run it through run_found. build_handler_command removes the "!p"
 * markers before the line is split into words, and replaces "!f" only after the split.
 */
#include "launch/programs.h"

#include "dos/dos.h"
#include "dos/exec.h"
#include "platform/platform.h"

namespace {

// Runs the program with the arguments after argument zero as they are; the
// redirection files go through the drive map as every command line's do.
int run_found(const std::string& program, const std::vector<std::string>& args,
              const DosCommand* redirect)
{
    const std::string host = dos_find_program(program);
    if (host.empty())
        return -1;
    // An empty vector gives an empty rest; otherwise element 0 is dropped.
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    return dos_run_found(host, rest, redirect);
}

}  // namespace

bool program_found(const std::string& path)
{
    // An empty path is false without a search.
    return !path.empty() && !dos_find_program(path).empty();
}

int run_program(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> rest;
    if (args.size() > 1)
        rest.assign(args.begin() + 1, args.end());
    return dos_run_program(program, rest);
}

int run_command_line(const std::string& line)
{
    return dos_run_command_line(line);
}

int run_tool(const std::string& program, const std::vector<std::string>& args)
{
    return run_found(program, args, nullptr);
}

int run_tool_command_line(const std::string& line)
{
    DosCommand c;
    if (dos_parse_command_line(line, c) != 0 || c.words.empty())
        return -1;
    // Reported on the console and returned as -1, the same result as a program that cannot be
    // started.
    if (!program_found(c.words[0])) {
        plat_console_write("Bad command or file name\n");
        return -1;
    }
    return run_found(c.words[0], c.words, &c);
}

std::string handler_program(const std::string& action)
{
    // Without a blank, find gives npos and the whole action is returned.
    return action.substr(0, action.find(' '));
}

int build_handler_command(const std::string& action, const std::string& name, HandlerCommand& out)
{
    out = HandlerCommand();
    std::string line;
    for (size_t i = 0; i < action.size(); i++) {
        if (action[i] == '!' && i + 1 < action.size() && action[i + 1] == 'p') {
            out.pause = true;
            // Together with the loop's increment, three characters go: "VIEW !p1 !f" becomes "VIEW
            // !f".
            i += 2;     // the character after "!p" goes with it
            continue;
        }
        line += action[i];
    }
    if (dos_parse_command_line(line, out.command) != 0 || out.command.words.empty())
        return -1;
    auto substitute = [&](std::string& word) {
        std::string done;
        for (size_t i = 0; i < word.size(); i++) {
            // With name "A.TXT", the word "x!f.bak" becomes "xA.TXT.bak" and stays one word.
            if (word[i] == '!' && i + 1 < word.size() && word[i + 1] == 'f') {
                done += name;
                i++;
            } else {
                done += word[i];
            }
        }
        word = done;
    };
    for (std::string& w : out.command.words)
        substitute(w);
    substitute(out.command.input);
    substitute(out.command.output);
    return 0;
}

int run_parsed_command(const DosCommand& c)
{
    if (c.words.empty())
        return 0;
    std::vector<std::string> args{c.words[0]};
    // Only the words after the program go through dos_host_argument.
    for (size_t i = 1; i < c.words.size(); i++)
        args.push_back(dos_host_argument(c.words[i]));
    return run_found(c.words[0], args, &c);
}

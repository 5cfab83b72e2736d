#include "launch/programs.h"

#include "dos/dos.h"
#include "dos/exec.h"
#include "platform/platform.h"

namespace {

// The current directory of the current drive, where programs start.
std::string start_directory()
{
    std::string host;
    return dos_resolve(".", host) == DOS_OK ? host : std::string();
}

// Runs the program with the arguments after argument zero as they are.
int run_found(const std::string& program, const std::vector<std::string>& args,
              const DosCommand* redirect)
{
    const std::string host = dos_find_program(program);
    if (host.empty())
        return -1;
    if (dos_is_batch(host))
        return dos_run_batch(host, std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    PlatProcess p;
    p.argv.push_back(host);
    p.argv.insert(p.argv.end(), args.begin() + (args.empty() ? 0 : 1), args.end());
    p.directory = start_directory();
    if (redirect != nullptr) {
        if (!redirect->input.empty() && dos_resolve(redirect->input, p.input) != DOS_OK)
            return -1;
        if (!redirect->output.empty() && dos_resolve(redirect->output, p.output) != DOS_OK)
            return -1;
        p.append = redirect->append;
    }
    return plat_run_process(p);
}

}  // namespace

bool program_found(const std::string& path)
{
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
    const int result = run_found(c.words[0], c.words, &c);
    if (result == -1)
        plat_console_write("Bad command or file name\n");
    return result;
}

std::string handler_program(const std::string& action)
{
    return action.substr(0, action.find(' '));
}

int build_handler_command(const std::string& action, const std::string& name, HandlerCommand& out)
{
    out = HandlerCommand();
    std::string line;
    for (size_t i = 0; i < action.size(); i++) {
        if (action[i] == '!' && i + 1 < action.size() && action[i + 1] == 'p') {
            out.pause = true;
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
    for (size_t i = 1; i < c.words.size(); i++)
        args.push_back(dos_host_argument(c.words[i]));
    return run_found(c.words[0], args, &c);
}

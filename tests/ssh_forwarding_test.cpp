// Over `ssh -X` the program draws the exact picture on the X server at the
// ssh client's end: OpenSSH forwards its X connection, and Mesa's software
// renderer draws on the remote side (direct rendering; no indirect GLX, which
// the test's Xvfb does not offer). A real sshd, with a host key and a user
// key made here, serves one connection on the ssh client's ProxyCommand
// (inetd mode), so it needs no port, no root and no system configuration.
#include "program_fixture.h"
#include "xautomation/servers/renderer.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr xautomation::milliseconds kKeyBudget(20000);

void makeKey(const fs::path &file)
{
    xautomation::ChildProcess::Options options;
    options.argv = {xautomation::requireOnPath("ssh-keygen", "openssh-client").string(),
                    "-q",
                    "-t",
                    "ed25519",
                    "-N",
                    "",
                    "-f",
                    file.string()};
    const auto made = xautomation::runToEnd(options, kKeyBudget);
    if (!made.status.exitedWith(0))
        throw std::runtime_error("ssh-keygen: " + made.status.describe() + ": " + made.error);
}

std::string readLine(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

class SshForwarding : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const auto sshd = fs::path("/usr/sbin/sshd");
        if (!fs::exists(sshd))
            throw std::runtime_error("needs /usr/sbin/sshd (Debian: openssh-server)");
        ssh_ = xautomation::requireOnPath("ssh", "openssh-client");
        // sshd run as root insists on the directory that its package makes
        // at boot for privilege separation.
        if (geteuid() == 0)
            fs::create_directories("/run/sshd");
        makeKey(dir_ / "host");
        makeKey(dir_ / "user");
        fs::copy_file(dir_ / "user.pub", dir_ / "authorized_keys");
        // The remote side's X authority, made empty so that xauth says
        // nothing of creating it.
        std::ofstream(dir_ / "remote.xauth").close();
        std::ofstream(dir_ / "known_hosts")
            << "threepoints-sshd " << readLine(dir_ / "host.pub") << "\n";

        std::ofstream server(dir_ / "sshd_config");
        server << "HostKey " << (dir_ / "host").string() << "\n"
               << "AuthorizedKeysFile " << (dir_ / "authorized_keys").string() << "\n"
               << "PidFile none\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
               << "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
               << "X11Forwarding yes\nX11UseLocalhost yes\nXAuthLocation "
               << xautomation::requireOnPath("xauth", "xauth").string() << "\n"
               << "PrintMotd no\nPrintLastLog no\nLogLevel ERROR\nSubsystem sftp none\n"
               // What a program started by the tests gets, as the session's
               // environment.
               << "SetEnv XAUTHORITY=" << (dir_ / "remote.xauth").string() << " "
               << xautomation::kNoShaderCache;
        for (const auto &setting : xautomation::sanitizerEnvironment()) {
            const auto equals = setting.find('=');
            server << " " << setting.substr(0, equals) << "=\"" << setting.substr(equals + 1)
                   << "\"";
        }
        server << "\n";
        server.close();

        std::ofstream client(dir_ / "ssh_config");
        client << "Host threepoints-sshd\n"
               // sshd's own log goes to a file of its own: its stderr is the
               // ssh client's, whose output the test judges as the program's,
               // and OpenSSH 10's sshd reports there how its pre-authentication
               // child ended ("mm_reap: preauth child terminated by signal 1").
               << "  ProxyCommand " << sshd.string() << " -i -E " << sshdLog().string() << " -f "
               << (dir_ / "sshd_config").string() << "\n"
               << "  IdentityFile " << (dir_ / "user").string() << "\n"
               << "  IdentitiesOnly yes\n  BatchMode yes\n  StrictHostKeyChecking yes\n"
               << "  UserKnownHostsFile " << (dir_ / "known_hosts").string() << "\n"
               << "  GlobalKnownHostsFile /dev/null\n  LogLevel ERROR\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path sshdLog() const { return dir_ / "sshd.log"; }

    // What sshd logged, for a failure's message.
    std::string sshdSaid() const
    {
        std::ifstream in(sshdLog());
        return "sshd logged: \"" + std::string(std::istreambuf_iterator<char>(in), {}) + "\"";
    }

    // ssh -X to the test's own sshd, from a shell on the test's own server.
    std::unique_ptr<xautomation::ChildProcess> ssh(const std::vector<std::string> &command)
    {
        xautomation::ChildProcess::Options options;
        options.argv = {ssh_.string(), "-F", (dir_ / "ssh_config").string(), "-X",
                        "threepoints-sshd"};
        options.argv.insert(options.argv.end(), command.begin(), command.end());
        options.environment = {"DISPLAY=" + server_.displayName(),
                               "XAUTHORITY=" + (dir_ / "client.xauth").string()};
        if (const char *home = std::getenv("HOME"))
            options.environment.push_back(std::string("HOME=") + home);
        return std::make_unique<xautomation::ChildProcess>(options);
    }

    fs::path dir_ = xautomation::makeTemporaryDirectory("threepoints-ssh");
    fs::path ssh_;
    xautomation::XvfbServer server_;
    xautomation::XClient x_{server_.displayName()};
};

// The window comes through ssh's connection, which X-Resource names as the
// window's client: the program's own window, whatever its title.
TEST_F(SshForwarding, DrawsTheExactPictureAndEndsCleanly)
{
    auto session = ssh({THREEPOINTS_BINARY});
    const auto first = xautomation::waitForFirstPicture(x_, *session, kBudget);
    EXPECT_TRUE(isPicture(first.picture, 640, 480));
    EXPECT_EQ(x_.title(first.window), "my first attemp");
    EXPECT_TRUE(closesCleanly(x_, first.window, *session)) << sshdSaid();
}

} // namespace

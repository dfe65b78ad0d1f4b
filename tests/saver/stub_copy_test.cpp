// The stub that every exported saver begins with: the copy the build puts beside slidemere and the one
// the installation puts there carry no debugging data, and both still run.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ElfSections.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts the program in a mode that ends by itself; true when it ended with exit code 0.
bool RunsAndEnds(const fs::path& program)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(environment);
    run.start(QString::fromStdString(program.string()), {"/x"});
    return run.waitForFinished(60000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

TEST(StubCopy, TheStubBesideSlidemereAndTheInstalledOneCarryNoDebuggingData)
{
    testsupport::TempDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.start(SLIDEMERE_CMAKE,
                  {"--install", SLIDEMERE_BUILD_DIR, "--prefix", QString::fromStdString(prefix.str())});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0);

    for (const fs::path& stub : {fs::path(OSTREL_BESIDE_SLIDEMERE), prefix.path() / "bin" / "ostrel"}) {
        SCOPED_TRACE(stub.string());
        const std::optional<std::vector<std::string>> sections = testsupport::ElfSectionNames(ReadBytes(stub));
        ASSERT_TRUE(sections.has_value());
        EXPECT_EQ(testsupport::DebuggingSections(*sections), std::vector<std::string>{});
        EXPECT_TRUE(RunsAndEnds(stub));
    }
}

} // namespace

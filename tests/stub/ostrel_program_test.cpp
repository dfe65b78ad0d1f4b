#include "SaverFiles.h"
#include "stub/Loader.h"
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace saverfiles;

TEST(OstrelProgram, ProgramWithoutAppendedDataHasNoPictures)
{
    TLoader loader;
    loader.Load(); // this test program's own file
    EXPECT_EQ(loader.Count(), 0);
    EXPECT_EQ(loader.Settings().MPRows, 1);
}

#ifdef OSTREL_PROGRAM
TEST(OstrelProgram, ExportedSaverRunsAndCarriesItsPictures)
{
    testsupport::ScopedUserFolders folders;
    const testsupport::TempDir& dir = folders.root();
    const fs::path saver = ExportSaver(dir, "Two Pictures.scr", {{"a.png", Qt::red, "Red"}, {"b.bmp", Qt::blue, "Blue"}},
                                       [](TSMExportSettings& block) { block.DispDesc = 1; }, OSTREL_PROGRAM);
    const std::string program = ReadAll(OSTREL_PROGRAM);
    const std::string file = ReadAll(saver);
    ASSERT_GT(file.size(), program.size());
    EXPECT_EQ(file.compare(0, program.size(), program), 0);

    // The copy is a program that starts and ends like the stub in the modes that end by themselves.
    for (const char* argument : {"/x", "/p", "-a"}) {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(environment);
        run.start(QString::fromStdString(saver.string()), {argument});
        ASSERT_TRUE(run.waitForFinished(20000)) << argument;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << argument;
        EXPECT_EQ(run.exitCode(), 0) << argument << run.readAllStandardError().toStdString();
    }

    TLoader loader;
    loader.Load(saver.string());
    ASSERT_EQ(loader.Count(), 2);
    EXPECT_EQ(loader.GetName(1), "Blue");
    EXPECT_EQ(loader.Settings().DispDesc, 1);
    EXPECT_EQ(loader.LoadPictureImage(0), MakePicture(Qt::red));
    EXPECT_EQ(loader.LoadPictureImage(1), MakePicture(Qt::blue));
}
#endif

} // namespace

#include "Sandbox.h"
#include "engine/SettingsProfile.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quillmark::test {
namespace {

class SettingsProfileTest : public ::testing::Test {
protected:
    Settings load(const QByteArray& profileText) {
        QFile::remove(dir + QStringLiteral("profile.ini"));
        box.write(dir, "profile.ini", profileText);
        return SettingsProfile(dir).LoadSettings();
    }

    Sandbox box;
    QString dir = box.makeDir(QStringLiteral("program"));
};

TEST_F(SettingsProfileTest, NoProfileGivesTheDefaultsAndWritingCreatesIt) {
    const SettingsProfile profile(dir);
    EXPECT_EQ(profile.path(), dir + QStringLiteral("profile.ini"));
    const Settings settings = profile.LoadSettings();
    EXPECT_EQ(settings.dirSrc, dir + QStringLiteral("Texts/"));
    EXPECT_EQ(settings.dirOut, dir + QStringLiteral("Texts/Result/"));
    EXPECT_EQ(settings.shingleLen, 10);
    EXPECT_EQ(settings.goodPercent, 20);
    EXPECT_TRUE(settings.lemmatize);
    EXPECT_FALSE(settings.cutHtml);
    EXPECT_FALSE(settings.unmask);
    EXPECT_TRUE(settings.delFiles);

    profile.SaveSettings(settings);
    const QByteArray written = Sandbox::read(dir, "profile.ini");
    EXPECT_TRUE(written.startsWith("[Config]\n")) << written.constData();
    for (const QByteArray& line :
         {"DirSrc=" + QFile::encodeName(dir) + "Texts/\n", QByteArray("ShingleLen=10\n"),
          QByteArray("GoodPercent=20\n"), QByteArray("Lemmatize=1\n"), QByteArray("CutHTML=0\n"),
          QByteArray("DelFiles=1\n"), QByteArray("Unmask=0\n")})
        EXPECT_TRUE(written.contains(line)) << line.constData();
}

TEST_F(SettingsProfileTest, RoundTripKeepsEveryOtherSectionKeyAndComment) {
    box.write(dir, "profile.ini",
              "; written by hand\n"
              "[Other]\n"
              "Keep=this\n"
              "\n"
              "[config]\n"
              "; about the percentage\n"
              "goodpercent=35\n"
              "Extra=kept too\n"
              "dirsrc=/texts/\n");
    const SettingsProfile profile(dir);
    Settings settings = profile.LoadSettings();
    EXPECT_EQ(settings.goodPercent, 35) << "keys are case-insensitive";
    EXPECT_EQ(settings.dirSrc, QStringLiteral("/texts/"));

    settings.dirOut = QStringLiteral("/выход/");
    settings.shingleLen = 7;
    settings.cutHtml = true;
    settings.unmask = true;
    settings.delFiles = false;
    settings.againstOutput = true;
    settings.templatePath = QStringLiteral("/шаблоны/сайт.txt");
    settings.commonPercent = 40;
    profile.SaveSettings(settings);
    const QByteArray written = Sandbox::read(dir, "profile.ini");
    for (const char* kept :
         {"; written by hand", "[Other]", "Keep=this", "; about the percentage", "Extra=kept too"})
        EXPECT_TRUE(written.contains(kept)) << kept << "\n" << written.constData();
    EXPECT_EQ(written.toLower().count("goodpercent="), 1)
        << "the existing key is rewritten, not doubled";

    const Settings again = profile.LoadSettings();
    EXPECT_EQ(again.dirSrc, settings.dirSrc);
    EXPECT_EQ(again.dirOut, settings.dirOut);
    EXPECT_EQ(again.shingleLen, 7);
    EXPECT_EQ(again.goodPercent, 35);
    EXPECT_TRUE(again.lemmatize);
    EXPECT_TRUE(again.cutHtml);
    EXPECT_TRUE(again.unmask);
    EXPECT_FALSE(again.delFiles);
    EXPECT_TRUE(again.againstOutput);
    EXPECT_EQ(again.templatePath, settings.templatePath);
    EXPECT_EQ(again.commonPercent, 40);
}

TEST_F(SettingsProfileTest, ReadingsClampingAndDefaults) {
    EXPECT_EQ(load("[Config]\nGoodPercent=150\n").goodPercent, 100);
    EXPECT_EQ(load("[Config]\nGoodPercent=-3\n").goodPercent, 0);
    EXPECT_EQ(load("[Config]\nShingleLen=0\n").shingleLen, 1);
    EXPECT_EQ(load("[Config]\nShingleLen=0x0C\n").shingleLen, 12);
    EXPECT_EQ(load("[Config]\nShingleLen=12abc\n").shingleLen, 10);
    EXPECT_EQ(load("[Config]\nShingleLen=\n").shingleLen, 10);
    EXPECT_EQ(load("[Config]\nShingleLen=$FFFFFFFF\n").shingleLen, 1) << "-1, clamped";
    EXPECT_EQ(load("[Config]\nShingleLen=99999999999\n").shingleLen, 10);
    EXPECT_TRUE(load("[Config]\nLemmatize=2\n").lemmatize);
    EXPECT_TRUE(load("[Config]\nLemmatize=yes\n").lemmatize);
    EXPECT_FALSE(load("[Config]\nLemmatize=0\n").lemmatize);
    EXPECT_TRUE(load("[Config]\nCutHTML=-1\n").cutHtml);
    EXPECT_FALSE(load("[Config]\nCutHTML=on\n").cutHtml);
    EXPECT_FALSE(load("[Config]\nDelFiles=$0\n").delFiles);
    EXPECT_FALSE(load("[Config]\n").againstOutput) << "off unless asked";
    EXPECT_TRUE(load("[Config]\nAgainstOutput=1\n").againstOutput);
    EXPECT_EQ(load("[Config]\n").commonPercent, 0) << "nothing left out unless asked";
    EXPECT_EQ(load("[Config]\nCommonPercent=150\n").commonPercent, 100);
    EXPECT_EQ(load("[Config]\n").templatePath, QString());
    EXPECT_EQ(load("[Config]\nDirSrc=\n").dirSrc, QString()) << "present and empty";
    EXPECT_EQ(load("[Other]\nDirSrc=/x/\n").dirSrc, dir + QStringLiteral("Texts/"));

    const Settings clamped = load("[Config]\nGoodPercent=150\nLemmatize=2\n");
    SettingsProfile(dir).SaveSettings(clamped);
    const QByteArray written = Sandbox::read(dir, "profile.ini");
    EXPECT_TRUE(written.contains("GoodPercent=100\n"));
    EXPECT_TRUE(written.contains("Lemmatize=1\n"));
}

TEST_F(SettingsProfileTest, ArchiveUriIsKeptWithoutItsPassword) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"", ""},
        {"postgresql://editor@server/quillmark", "postgresql://editor@server/quillmark"},
        {"postgresql://editor:secret@server:5433/quillmark",
         "postgresql://editor@server:5433/quillmark"},
        {"postgres://editor@server/quillmark?password=secret&sslmode=require",
         "postgres://editor@server/quillmark?sslmode=require"},
        {"host=server password='se cret' dbname=quillmark", "host=server dbname=quillmark"},
    };
    const SettingsProfile profile(dir);
    for (const auto& [typed, kept] : cases) {
        Settings settings;
        settings.archiveUri = QString::fromUtf8(typed);
        profile.SaveSettings(settings);
        EXPECT_FALSE(Sandbox::read(dir, "profile.ini").contains("secret")) << typed;
        EXPECT_EQ(profile.LoadSettings().archiveUri, QString::fromUtf8(kept)) << typed;
    }
    // Nor is one written into the profile by hand read back.
    EXPECT_EQ(load("[Config]\nArchiveUri=postgresql://a:b@h/d\n").archiveUri,
              QStringLiteral("postgresql://a@h/d"));
}

TEST_F(SettingsProfileTest, LongTextIsCutTo2047Bytes) {
    const QByteArray longPath = "/" + QByteArray(3000, 'p');
    EXPECT_EQ(load("[Config]\nDirOut=" + longPath + "\n").dirOut.size(), 2047);
    // Not inside a two-byte character.
    // "//" and two-byte letters: byte 2047 would be the second half of one.
    const QByteArray cyrillic = "//" + QString(1500, QChar(0x0436)).toUtf8();
    EXPECT_EQ(load("[Config]\nDirOut=" + cyrillic + "\n").dirOut.toUtf8().size(), 2046);
}

TEST(SettingsProfileParse, IntegerRules) {
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {
        {"42", 42},
        {"  42", 42},
        {"\t+42", 42},
        {"-42", -42},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"$000000010", 16},
        {"$100000000", std::nullopt},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x1G", std::nullopt},
        {"- 1", std::nullopt},
        {"007", 7},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(SettingsProfile::parseInteger(text), value) << '"' << text << '"';
}

TEST_F(SettingsProfileTest, WriteFailureReportsAndKeepsTheOldProfile) {
    const QByteArray old = "[Config]\nGoodPercent=33\n";
    box.write(dir, "profile.ini", old);
    const QString path = dir + QStringLiteral("profile.ini");
    ::chmod(QFile::encodeName(path).constData(), 0444);
    const bool readOnlyFileRefused = runUnprivileged([&] {
        try {
            SettingsProfile(dir).SaveSettings(Settings{});
        } catch (const ProfileWriteError& error) {
            return QString::fromUtf8(error.what()) ==
                   QStringLiteral("Unable to write to ") + path + QStringLiteral(".");
        }
        return false;
    });
    EXPECT_TRUE(readOnlyFileRefused);
    EXPECT_EQ(Sandbox::read(dir, "profile.ini"), old);

    ::chmod(QFile::encodeName(path).constData(), 0644);
    ::chmod(QFile::encodeName(dir).constData(), 0555);
    const bool readOnlyDirectoryRefused = runUnprivileged([&] {
        try {
            SettingsProfile(dir).SaveSettings(Settings{});
        } catch (const ProfileWriteError&) {
            return true;
        }
        return false;
    });
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    EXPECT_TRUE(readOnlyDirectoryRefused);
    EXPECT_EQ(Sandbox::read(dir, "profile.ini"), old);

    EXPECT_THROW(SettingsProfile(box.path(QStringLiteral("missing/"))).SaveSettings(Settings{}),
                 ProfileWriteError);
}

TEST_F(SettingsProfileTest, RepeatedKeysAndCommentsAtTheEndSurviveWriting) {
    box.write(dir, "profile.ini",
              "[Config]\n"
              "GoodPercent=30\n"
              "GoodPercent=40\n"
              "[Tools]\n"
              "Path=/one\n"
              "Path=/two\n"
              "; closing remark\n"
              "\n"
              "# and another\n");
    const SettingsProfile profile(dir);
    const Settings settings = profile.LoadSettings();
    EXPECT_EQ(settings.goodPercent, 30) << "the first of repeated keys counts";
    profile.SaveSettings(settings);
    const QByteArray written = Sandbox::read(dir, "profile.ini");
    for (const char* kept : {"Path=/one\n", "Path=/two\n", "; closing remark\n", "# and another\n"})
        EXPECT_TRUE(written.contains(kept)) << kept << "\n" << written.constData();
    EXPECT_EQ(written.count("GoodPercent="), 1) << written.constData();

    // Writing again adds nothing more.
    profile.SaveSettings(profile.LoadSettings());
    EXPECT_EQ(Sandbox::read(dir, "profile.ini"), written);
}

} // namespace
} // namespace quillmark::test

// The service record and the stand-ins that only record: app statistics, analytics,
// attribution and haptics; the process-wide access to services and the pump's flushes.
#include "platform/services/service_recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/app.h"
#include "engine/core/main_thread_queue.h"
#include "platform/services/ad_mediation.h"
#include "platform/services/ad_network.h"
#include "platform/services/analytics.h"
#include "platform/services/app_stats.h"
#include "platform/services/attribution.h"
#include "platform/services/haptics.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/temp_dir.h"
#include "support/services_fixture.h"

namespace eng {
namespace {

// Binary mode keeps the bytes as they are, which the exact comparison of file and memory records
// relies on. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The newline that ends the last line adds no empty entry: a file holding "a\nb\n" gives two
// lines. The size can therefore be compared directly with the number of records, and a missing
// file gives zero.
std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Puts a newline after each line, the last one included, so the result has the same form as a
// record file read by ReadFile.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

class ServicesRecorder : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        savedDataDir_ = App::DataDir();
    }
    void TearDown() override {
        ServicesTest::TearDown();
        App::SetDataDir(savedDataDir_);
    }
    std::unique_ptr<ServiceRecorder> memory = ServiceRecorder::InMemory();

private:
    std::string savedDataDir_;
};

// The game clock follows from the frames: 752 frames of 0.02 s give 15.04. Sequence numbers start
// at 1, and Flush adds a line of its own. Whole lines are compared, so the order of the keys is
// part of the format.
TEST_F(ServicesRecorder, LinesCarrySequenceFrameAndGameTime) {
    test::World world(/*assetsDir=*/"", /*dt=*/0.02);
    RecordingStats stats(memory.get());
    stats.ReportEvent("boot");
    world.RunFrames(752);  // 15.04 s
    stats.ReportEvent("match_end");
    stats.Flush();
    EXPECT_EQ(memory->Lines(), (std::vector<std::string>{
                                   R"({"seq":1,"frame":0,"t":0.0,"svc":"stats","op":"event","name":"boot"})",
                                   R"({"seq":2,"frame":752,"t":15.04,"svc":"stats","op":"event","name":"match_end"})",
                                   R"({"seq":3,"frame":752,"t":15.04,"svc":"stats","op":"flush"})",
                               }));
}

TEST_F(ServicesRecorder, StatsNamesAndParamsAreEscapedNeverParsed) {
    test::World world;
    RecordingStats stats(memory.get());
    stats.ReportEvent("level_end, score 5");
    stats.ReportEvent("quote \" slash \\ newline \n tab \t");
    stats.ReportEvent("{\"op\":\"flush\"}");
    // Neither byte is valid UTF-8, and each is replaced by its own U+FFFD, written as ef bf bd in
    // the expected line.
    stats.ReportEvent("bad \xff\xfe utf8");
    stats.ReportEvent("");
    // Params are recorded as a list of pairs and not as an object, so the repeated key "a" keeps
    // both values in their order, and an empty key is kept too.
    stats.ReportEvent("watched", {{"placement", "revive"}, {"a", "1"}, {"a", "2"}, {"", ""}});
    // An empty list still writes "params":[], while the calls above that pass no list leave the
    // key out.
    stats.ReportEvent("no params", {});
    // The fourth line is an ordinary literal because hex escapes are not interpreted inside a raw
    // string.
    const std::vector<std::string> expected = {
        R"({"seq":1,"frame":0,"t":0.0,"svc":"stats","op":"event","name":"level_end, score 5"})",
        R"({"seq":2,"frame":0,"t":0.0,"svc":"stats","op":"event","name":"quote \" slash \\ newline \n tab \t"})",
        R"({"seq":3,"frame":0,"t":0.0,"svc":"stats","op":"event","name":"{\"op\":\"flush\"}"})",
        "{\"seq\":4,\"frame\":0,\"t\":0.0,\"svc\":\"stats\",\"op\":\"event\",\"name\":\"bad \xef\xbf\xbd\xef\xbf\xbd utf8\"}",
        R"({"seq":5,"frame":0,"t":0.0,"svc":"stats","op":"event","name":""})",
        R"({"seq":6,"frame":0,"t":0.0,"svc":"stats","op":"event","name":"watched","params":[["placement","revive"],["a","1"],["a","2"],["",""]]})",
        R"({"seq":7,"frame":0,"t":0.0,"svc":"stats","op":"event","name":"no params","params":[]})",
    };
    EXPECT_EQ(memory->Lines(), expected);
}

TEST_F(ServicesRecorder, FlushPutsEverythingBeforeItOnDiskInOrder) {
    test::TempDir dir;
    // The temporary folder is new and has no subfolders, so opening the record must also create
    // the folders on its path.
    auto file = ServiceRecorder::ToFile(dir / "nested/folder/services.jsonl");
    RecordingStats stats(file.get());
    stats.ReportEvent("first");
    stats.ReportEvent("second");
    stats.Flush();
    // Read while the recorder is still open: the flush must have reached the file.
    std::vector<std::string> lines = FileLines(dir / "nested/folder/services.jsonl");
    // Two events and the flush itself make three lines; a flush is recorded after the events it
    // puts on disk.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(R"("name":"first")"), std::string::npos);
    EXPECT_NE(lines[1].find(R"("name":"second")"), std::string::npos);
    EXPECT_NE(lines[2].find(R"("op":"flush")"), std::string::npos);
    stats.ReportEvent("third");
    stats.Flush();
    lines = FileLines(dir / "nested/folder/services.jsonl");
    // Recording goes on in the same file after a flush, and the numbering continues with 4 for the
    // event and 5 for the second flush.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[3].find(R"("seq":4,)"), std::string::npos);
    EXPECT_NE(lines[4].find(R"("seq":5,)"), std::string::npos);
}

TEST_F(ServicesRecorder, ExistingRecordIsAppendedTo) {
    test::TempDir dir;
    test::World world;  // a fresh game clock
    dir.Write("services.jsonl", "{\"earlier\":true}\n");
    {
        auto file = ServiceRecorder::ToFile(dir / "services.jsonl");
        // The haptics object is a temporary that is gone after this statement, and the block then
        // closes the recorder before the file is read.
        RecordingHaptics(file.get()).Impact();
    }
    std::vector<std::string> lines = FileLines(dir / "services.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{\"earlier\":true}");
    // The sequence starts at 1 although the file already held a line: numbers count within one
    // recorder, not within the file.
    EXPECT_EQ(lines[1], R"({"seq":1,"frame":0,"t":0.0,"svc":"haptics","op":"impact","kind":"rigid","count":1})");
}

// The recorder is not installed in Services and the test never calls Flush, so pausing and
// quitting have to put its lines on disk by themselves. The exact counts of 1 and 2 also show that
// these flushes, unlike stats.Flush, add no line.
TEST_F(ServicesRecorder, ThePumpFlushesRecordsAtPauseAndAtQuit) {
    test::TempDir dir;
    auto file = ServiceRecorder::ToFile(dir / "services.jsonl");
    test::World world;
    RecordingStats stats(file.get());
    stats.ReportEvent("before pause");
    world.RunFrames(1);
    world.engine.Pause();
    EXPECT_EQ(FileLines(dir / "services.jsonl").size(), 1u);
    stats.ReportEvent("before quit");
    world.engine.RunQuitSequence();
    EXPECT_EQ(FileLines(dir / "services.jsonl").size(), 2u);
}

TEST_F(ServicesRecorder, GameRecordGoesWhereTheSettingsSay) {
    test::TempDir dir;
    App::SetDataDir(dir.Path());
    {
        test::World world;
        // No recorder is installed, so the default statistics write into the game's own record,
        // whose place comes from the data folder.
        Services::Stats().ReportEvent("default place");
        Services::FlushRecords();
        EXPECT_EQ(Services::Recorder().Path(), dir / "services.jsonl");
        EXPECT_EQ(FileLines(dir / "services.jsonl").size(), 1u);
    }
    // Dropping the services here lets the next block open a new record; otherwise the path chosen
    // above could stay in use.
    Services::Reset();
    {
        test::World world;
        // A relative path is joined to the data folder, as the file read below shows; the absolute
        // path set later is taken unchanged.
        test::AssetsOf(world.engine).MutableProject().MutableSettings()["services"] = {{"recordPath", "records/run.jsonl"}};
        Services::Analytics().Initialize();
        Services::FlushRecords();
        EXPECT_EQ(FileLines(dir / "records/run.jsonl").size(), 1u);
        test::AssetsOf(world.engine).MutableProject().MutableSettings()["services"] = {{"recordPath", dir / "abs.jsonl"}};
        EXPECT_EQ(ServiceRecorder::SettingsPath(), dir / "abs.jsonl");
    }
    Services::Reset();
    {
        // Neither a data folder nor a setting: the lines are dropped with one warning.
        App::SetDataDir("");
        test::World world;
        test::LogCapture log;
        Services::Haptics().Impact();
        // The second pulse is lost in the same way as the first but must not raise a second
        // warning.
        Services::Haptics().Impact();
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }
}

// The same call is made before and after Initialize: an early event is kept and marked with
// preInit, and later ones do not have that key. The third part and the score appear only in the
// line whose call passes them, and a negative score is kept.
TEST_F(ServicesRecorder, AnalyticsMarksEventsBeforeInitialize) {
    test::World world;
    RecordingAnalytics analytics(memory.get());
    analytics.Progression(ProgressionStatus::Start, "arena", "1");
    analytics.Initialize();
    analytics.Progression(ProgressionStatus::Complete, "arena", "1");
    analytics.Progression(ProgressionStatus::Fail, "arena", "2", "fell", -3);
    const std::vector<std::string> expected = {
        R"({"seq":1,"frame":0,"t":0.0,"svc":"analytics","op":"progression","status":"start","p1":"arena","p2":"1","preInit":true})",
        R"({"seq":2,"frame":0,"t":0.0,"svc":"analytics","op":"initialize"})",
        R"({"seq":3,"frame":0,"t":0.0,"svc":"analytics","op":"progression","status":"complete","p1":"arena","p2":"1"})",
        R"({"seq":4,"frame":0,"t":0.0,"svc":"analytics","op":"progression","status":"fail","p1":"arena","p2":"2","p3":"fell","score":-3})",
    };
    EXPECT_EQ(memory->Lines(), expected);
}

TEST_F(ServicesRecorder, SecretsAreRecordedByLengthOnly) {
    const std::string devKey = "Zq81xW9pLmN4vTr7Kd2s";       // 20 characters
    const std::string sdkKey = "Hh3Jk9Qw2Er5Ty8Ui1Op0AsDf";  // 25 characters
    test::TempDir dir;
    test::World world;
    test::LogCapture log;
    auto file = ServiceRecorder::ToFile(dir / "services.jsonl");
    // The same calls go to a memory and a file recorder so that the two texts can be compared byte
    // for byte. That works because both number from 1 and no frame runs in between, so frame and
    // time stay equal.
    for (ServiceRecorder* rec : {memory.get(), file.get()}) {
        RecordingAttribution attribution(rec);
        attribution.Init(devKey, "com.example.arena");
        attribution.Start();
        SimMediationOptions o;
        o.synchronous = true;
        SimMediation mediation(o, rec);
        mediation.SetSdkKey(sdkKey);
        mediation.SetSdkKey("");
        // The file is read while its recorder is still open, so its lines must be flushed first.
        rec->Flush();
    }
    const std::string text = Joined(memory->Lines());
    const std::string fileText = ReadFile(dir / "services.jsonl");
    EXPECT_EQ(text, fileText);
    EXPECT_NE(text.find(R"("op":"init","devKey":{"len":20},"appId":{"len":17})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("op":"start")"), std::string::npos);
    EXPECT_NE(text.find(R"("op":"setSdkKey","key":{"len":25})"), std::string::npos);
    EXPECT_NE(text.find(R"("op":"setSdkKey","key":{"len":0})"), std::string::npos);
    // Searching for the first and last eight characters as well as the whole key also catches a
    // shortened key. The log is searched too, and its capture began before the first call that
    // received a key.
    for (const std::string& secret : {devKey, sdkKey}) {
        for (const std::string& part : {secret, secret.substr(0, 8), secret.substr(secret.size() - 8)}) {
            EXPECT_EQ(text.find(part), std::string::npos) << part;
            for (const auto& l : log.lines) EXPECT_EQ(l.text.find(part), std::string::npos) << l.text;
        }
    }
}

// The count in a line is the running total including that pulse, and equals PulseCount at that
// moment. The second pulse comes after three frames of 0.02 s, hence t 0.06.
TEST_F(ServicesRecorder, HapticsCountsPulses) {
    test::World world("", 0.02);
    RecordingHaptics haptics(memory.get());
    haptics.Impact();
    world.RunFrames(3);
    haptics.Impact(HapticImpact::Rigid);
    EXPECT_EQ(haptics.PulseCount(), 2);
    EXPECT_EQ(memory->Lines().back(), R"({"seq":2,"frame":3,"t":0.06,"svc":"haptics","op":"impact","kind":"rigid","count":2})");
}

TEST_F(ServicesRecorder, GameCodeReachesTheInstalledServiceElseADefault) {
    test::World world;
    Services::InstallRecorder(memory.get());
    // Defaults record into the game's record.
    Services::Stats().ReportEvent("through the default");
    Services::Attribution().Start();
    EXPECT_EQ(memory->Lines().size(), 2u);

    auto mine = ServiceRecorder::InMemory();
    RecordingStats stats(mine.get());
    RecordingHaptics haptics(mine.get());
    Services::InstallStats(&stats);
    Services::InstallHaptics(&haptics);
    EXPECT_EQ(&Services::Stats(), &stats);
    Services::Stats().ReportEvent("installed");
    Services::Haptics().Impact();
    EXPECT_EQ(haptics.PulseCount(), 1);
    EXPECT_EQ(mine->Lines().size(), 2u);
    EXPECT_EQ(memory->Lines().size(), 2u);

    Services::InstallStats(nullptr);
    EXPECT_NE(&Services::Stats(), &stats);
    Services::Stats().ReportEvent("default again");
    EXPECT_EQ(memory->Lines().size(), 3u);

    // Every accessor answers without anything installed.
    Services::Reset();
    // Reset also dropped the recorder, so it is installed again; its 3 earlier lines are still
    // there. Initialize, SetUserId and CreateInterstitial add one line each, and the frame adds
    // none, which makes 6.
    Services::InstallRecorder(memory.get());
    Services::Analytics().Initialize();
    Services::Mediation().SetUserId("player");
    Services::AdNetwork().CreateInterstitial("unit");
    world.RunFrames(1);
    EXPECT_EQ(memory->Lines().size(), 6u);
}

}  // namespace
}  // namespace eng

// The storage manager's key-value path against the simulated printer: a download lands byte for byte
// in the printer's storage; listing, printing, deleting and the automatic-label switch send what the
// printer understands; every fault of the transfer ends with its message and no success.

#include "integration/transfer/storage_fixture.h"
#include "transfer/image_packing.h"
#include "transfer/picture_conversion.h"

#include <thread>

namespace vorn {
namespace {

using test::Bytes;

// A printer that already holds five files: a picture and an automatic template in each area, and a
// template in flash only. The tests that use it can tell whether a listing or a deletion keeps to
// its type and its area.
sim::Profile WithFiles() {
    sim::Profile p = sim::defaultProfile();
    p.state.storage.ram.files["A.GRF"] = {sim::StoredKind::Picture, Bytes(100, 1), "profile"};
    p.state.storage.flash.files["B.GRF"] = {sim::StoredKind::Picture, Bytes(300, 2), "profile"};
    p.state.storage.flash.files["L1.tspl.prn"] = {sim::StoredKind::Template, Bytes(40, 3), "profile"};
    p.state.storage.flash.files["X.prn"] = {sim::StoredKind::AutoTemplate, Bytes(10, 4), "profile"};
    p.state.storage.ram.files["Y.prn"] = {sim::StoredKind::AutoTemplate, Bytes(10, 5), "profile"};
    return p;
}

class StorageDownload : public test::StorageSimTest {};

TEST_F(StorageDownload, APictureLandsByteForByte) {
    Select("Kemp-310");
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
    const Capacity opened = manager.Open();
    ASSERT_TRUE(opened.ok);
    // The default profile's flash is empty, so all of its 8 MiB are free; the used size checked
    // after the download is therefore that of the one file.
    EXPECT_EQ(opened.remaining, 8 * 1024 * 1024);
    // The language is tsc, yet the picture below is stored as LOGO.GRF in the printer's own bitmap
    // form. With the model of the language tests the same answer led to a BMP, so the path depends
    // on the model as well.
    EXPECT_EQ(manager.PrinterLanguage(), "tsc");

    const std::string png = File("LOGO.png", test::FramedPng(300, 40));
    DownloadRequest request{png, StorageFileType::Picture, StorageArea::Flash, 1.0f, "ZPL"};
    const DownloadResult r = manager.Download(request);
    ASSERT_EQ(r.outcome, DownloadOutcome::Completed) << ::testing::PrintToString(Errors());
    EXPECT_EQ(r.storedName, "LOGO.GRF");

    // What the printer holds is the printer bitmap of the picture, exactly.
    const auto decoded = DecodePicture(test::FramedPng(300, 40), PictureFormat::Png);
    const Bytes expected = PackPrinterBitmap(ScaleToMono(decoded.mask, 1.0f));
    // A row of 300 pixels takes 38 bytes, the last half used; 40 rows are 5 groups of 8; 4 bytes
    // come in front. That makes 1524 bytes, which is two blocks if a block holds 1024.
    ASSERT_EQ(expected.size(), 4u + 38u * 5u * 8u);
    EXPECT_EQ(r.bytes, expected.size());
    EXPECT_EQ(r.blocks, 2);
    EXPECT_EQ(Stored(false, "LOGO.GRF"), expected);
    EXPECT_EQ(Infos(), std::vector<std::string>{Text("_DownloadSuccess")});
    EXPECT_TRUE(Errors().empty());
    // The sender's list and capacity came back with the result.
    ASSERT_TRUE(r.listing);
    EXPECT_NE(std::find(r.listing->entries.begin(), r.listing->entries.end(),
                        StorageEntry{StorageArea::Flash, "LOGO.GRF"}),
              r.listing->entries.end());
    ASSERT_TRUE(r.capacity);
    // The capacity was read after the transfer, as it already counts the new file.
    EXPECT_EQ(r.capacity->used, static_cast<long long>(expected.size()));
    EXPECT_TRUE(sim.errors().empty()) << sim.errors()[0].note;
    // The working bitmap is in the user's cache folder.
    EXPECT_TRUE(LoadWorkingBitmap(cache.dir.str() + "cache/vorn-utility/CBT.bmp"));
    // A port still held after the download would keep the next action from opening it.
    EXPECT_FALSE(shipped.app->Link().PortHeld());
}

TEST_F(StorageDownload, RamTemplatesAndTheSerialPort) {
    Select("Kemp-310", true);
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
    manager.Open();
    ASSERT_TRUE(manager.GetSpace(StorageArea::Ram).ok);
    Bytes label(2500);
    // The pattern repeats after 251 bytes, which does not divide 1024, so blocks that were swapped
    // or sent twice would not give the same file.
    for (std::size_t i = 0; i < label.size(); ++i)
        label[i] = static_cast<std::uint8_t>(i % 251);
    const std::string path = File("LABEL.PRN", label);
    const DownloadResult r =
        manager.Download({path, StorageFileType::Template, StorageArea::Ram, 1.0f, "TSPL"});
    ASSERT_EQ(r.outcome, DownloadOutcome::Completed) << ::testing::PrintToString(Errors());
    // The extension .PRN is dropped and ".tspl.prn" put in its place.
    EXPECT_EQ(r.storedName, "LABEL.tspl.prn");
    EXPECT_EQ(Stored(true, "LABEL.tspl.prn"), label);
    EXPECT_EQ(r.blocks, 3);
}

TEST_F(StorageDownload, NotEnoughRoomSendsNothing) {
    sim::PrinterState state = sim.state();
    // Set before the manager opens, so the small capacity is what it finds. The 300 x 60 picture
    // needs at least 38 x 60 + 4 = 2284 bytes, far more than 1000.
    state.storage.flash.capacity = 1000;
    sim.setState(state);
    Select("Kemp-310");
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
    manager.Open();
    sim.clearLog();
    // 100 x 10: a printer bitmap of 212 bytes fits; 300 x 40 (764 bytes) fits; 300 x 60 does not.
    const DownloadResult r = manager.Download({File("BIG.png", test::FramedPng(300, 60)),
                                               StorageFileType::Picture, StorageArea::Flash, 1.0f, "ZPL"});
    // Refused, not Failed: the download ended before the transfer, with a warning in place of an
    // error. The loop below confirms that no download command reached the printer.
    EXPECT_EQ(r.outcome, DownloadOutcome::Refused);
    EXPECT_EQ(Warnings(), std::vector<std::string>{Text("mNoSP")});
    EXPECT_TRUE(Infos().empty());
    for (const auto& e : sim.events())
        EXPECT_NE(e.key, "download");
}

// A fault is a function, so that it can be applied to the simulator at a chosen moment, after the
// manager has opened. `message` is the key of the expected text, not the text itself.
struct FaultCase {
    const char* name;
    std::function<void(sim::Simulator&)> fault;
    std::string message;
};

TEST_F(StorageDownload, EveryFaultEndsWithItsMessageAndNoSuccess) {
    Select("Kemp-310");
    const std::string png = File("FAULT.png", test::FramedPng(600, 40)); // 75 x 5 x 8 + 4 = 3004: 3 blocks
    const FaultCase cases[] = {
        {"a reply reports a bad block",
         [](sim::Simulator& s) {
             // State faults are set by reading the whole state, changing one member and writing it
             // back, so the other settings stay as they were.
             auto st = s.state();
             st.storage.faults.badBlockAt = 1;
             s.setState(st);
         },
         "FormGDL_ErrIO"},
        {"the printer falls silent",
         [](sim::Simulator& s) {
             auto st = s.state();
             st.storage.faults.silentAfterBlocks = 1;
             s.setState(st);
         },
         "FormGDL_ErrIO"},
        {"the connection is reset",
         [](sim::Simulator& s) {
             sim::Faults f;
             // Blocks are counted from 0 here: byte 1600 lies past the first 1024, in the middle
             // of the second block.
             f.closeAfterReceived = 1600; // inside block 1
             s.setFaults(f);
         },
         "FormGDL_ErrIO"},
        {"a reply's checksum is wrong",
         [](sim::Simulator& s) {
             auto st = s.state();
             // The one row with a message of its own; the other five end with the general I/O
             // error.
             st.storage.faults.badReplySumAt = 1;
             s.setState(st);
         },
         "_Err_CheckSum"},
        {"the storage fills up during the transfer",
         [](sim::Simulator& s) {
             // Room enough when the download was checked; gone by its second block.
             auto st = s.state();
             // The 1500 bytes left take a first block of 1024 but not a second one, and the file
             // needs 3004.
             st.storage.flash.capacity = static_cast<long long>(st.storage.flash.used()) + 1500;
             s.setState(st);
         },
         "FormGDL_ErrIO"},
        {"the printer refuses the download",
         [](sim::Simulator& s) {
             sim::Faults f;
             // Here the printer answers nothing from the start of the download, whereas the silent
             // row above falls silent only after a block.
             f.neverReply = true;
             s.setFaults(f);
         },
         "FormGDL_ErrIO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows put their faults in two places, the printer's state and setFaults, so each pass
        // resets both. The prompter is cleared too, because the errors are compared as a whole
        // list.
        sim.restoreDefaults();
        sim.setFaults({});
        shipped.prompter.clear();
        transfer.cancelFlag = false; // a failure leaves it set, as the window's next start clears it
        StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
        manager.Open();
        // The fault comes after Open, so that opening meets a healthy printer and the failure
        // belongs to the download.
        c.fault(sim);
        const DownloadResult r =
            manager.Download({png, StorageFileType::Picture, StorageArea::Flash, 1.0f, "ZPL"});
        EXPECT_EQ(r.outcome, DownloadOutcome::Failed);
        // Exactly one message: a failure reported both by the sender and by the manager would give
        // two.
        EXPECT_EQ(Errors(), std::vector<std::string>{Text(c.message)});
        EXPECT_TRUE(Infos().empty());
        // A transfer that broke off must not leave part of a file under the final name.
        EXPECT_FALSE(Stored(false, "FAULT.GRF"));
        EXPECT_FALSE(shipped.app->Link().PortHeld());
    }
}

TEST_F(StorageDownload, ACancelStopsTheSender) {
    Select("Kemp-310");
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
    manager.Open();
    const std::string png = File("LONG.png", test::FramedPng(800, 200)); // 100 x 25 x 8 + 4: 20 blocks
    DownloadResult r;
    // Download blocks until it ends, so it runs on a thread of its own while this one plays the
    // user who cancels.
    std::thread worker([&] {
        r = manager.Download({png, StorageFileType::Picture, StorageArea::Flash, 1.0f, "ZPL"});
    });
    // Waits for two sent blocks, so the cancel falls in the middle of the transfer and not before
    // it. The limit of about five seconds keeps a stalled sender from hanging the test here.
    for (int i = 0; i < 500 && transfer.sentBlocks < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    transfer.cancelFlag = true;
    // The worker writes `r`, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(r.outcome, DownloadOutcome::Cancelled);
    // A few blocks may still go out between the count being read and the flag being seen; 6 allows
    // for that and stays far from the 20 of a full transfer.
    EXPECT_LT(transfer.sentBlocks, 6);
    EXPECT_TRUE(Infos().empty());
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(Stored(false, "LONG.GRF"));
    EXPECT_FALSE(shipped.app->Link().PortHeld());
    // The window stays usable: the next action reaches the printer.
    EXPECT_TRUE(manager.GetSpace(StorageArea::Flash).ok);
}

class StorageCommands : public test::StorageSimTest {
protected:
    // The files go in through the base's constructor because the simulator is built and started
    // there, before the body of a test runs.
    StorageCommands() : StorageSimTest(WithFiles()) {}
};

TEST_F(StorageCommands, ListPrintDeleteByKeyValue) {
    Select("Kemp-310");
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
    manager.Open();
    const StorageListing pictures = manager.List(StorageFileType::Picture, StorageArea::Flash);
    EXPECT_TRUE(pictures.replace);
    // Flash was asked for, but the key-value listing returns both areas, RAM first. The templates
    // in the profile must not appear among the pictures.
    EXPECT_EQ(pictures.entries,
              (std::vector<StorageEntry>{{StorageArea::Ram, "A.GRF"}, {StorageArea::Flash, "B.GRF"}}));

    PictureSettings settings;
    EXPECT_TRUE(manager.Print(StorageFileType::Picture, StorageEntry{StorageArea::Flash, "B.GRF"}, settings));
    // Printing without a chosen entry sends nothing and tells the user to select one. That is the
    // only message here, so the print before it was silent.
    EXPECT_FALSE(manager.Print(StorageFileType::Picture, std::nullopt, settings));
    EXPECT_EQ(Infos(), std::vector<std::string>{Text("msgsi")});
    EXPECT_EQ(shipped.prompter.recordsOf(PromptRecord::Kind::Information)[0].caption,
              Text("_MSG_Title_Warn"));

    const auto capacity = manager.Delete(StorageFileType::Picture, StorageEntry{StorageArea::Flash, "B.GRF"},
                                         StorageArea::Flash);
    ASSERT_TRUE(capacity);
    EXPECT_TRUE(capacity->ok);
    EXPECT_FALSE(Stored(false, "B.GRF"));
    EXPECT_TRUE(Stored(true, "A.GRF"));
    // The names come from the list passed in here, unlike the ZPL path, which relies on its last
    // listing.
    manager.DeleteAll(StorageFileType::Picture, {{StorageArea::Ram, "A.GRF"}}, StorageArea::Ram);
    EXPECT_FALSE(Stored(true, "A.GRF"));

    // Just one job was printed, which also proves that the call without an entry reached no
    // printer.
    EXPECT_TRUE(
        Eventually([&] { return sim.state().storage.printed == std::vector<std::string>{"bitmaps B.GRF"}; }));
    EXPECT_TRUE(sim.errors().empty()) << sim.errors()[0].note;
    // Every action gave the port back.
    EXPECT_FALSE(shipped.app->Link().PortHeld());
}

TEST_F(StorageCommands, TemplatesAutomaticTemplatesAndTheModeSwitch) {
    Select("Kemp-310");
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
    manager.Open();
    const StorageListing templates = manager.List(StorageFileType::Template, StorageArea::Flash);
    // X.prn lies in flash too but is an automatic template, so it must not be listed with the
    // ordinary ones.
    EXPECT_EQ(templates.entries, (std::vector<StorageEntry>{{StorageArea::Flash, "L1.tspl.prn"}}));
    EXPECT_TRUE(manager.Print(StorageFileType::Template, templates.entries[0], {}));

    // Set before the listing, because the listing also reports whether the switch is on.
    sim.setValue("autoform_switch", "on");
    const StorageListing autos = manager.List(StorageFileType::AutoTemplate, StorageArea::Flash);
    EXPECT_EQ(autos.autoLine, "Y.prn,X.prn");
    EXPECT_EQ(autos.autoformOn, true);
    // Automatic templates need no chosen entry: the ones in the line are printed in its order, RAM
    // before flash, with the prefixes R_ and E_.
    EXPECT_TRUE(manager.Print(StorageFileType::AutoTemplate, std::nullopt, {}));
    const std::vector<std::string> printed = {"labels E_L1.tspl.prn", "autoform R_Y.prn", "autoform E_X.prn"};
    EXPECT_TRUE(Eventually([&] { return sim.state().storage.printed == printed; }))
        << ::testing::PrintToString(sim.state().storage.printed);

    // The argument is the present setting, not the wanted one: passing true turns the switch off.
    const AutoformSwitchResult switched = manager.SwitchAutoform(true);
    EXPECT_TRUE(switched.done);
    EXPECT_FALSE(switched.nowOn);
    EXPECT_TRUE(Eventually([&] { return sim.value("autoform_switch") == "off"; }));
    // The restart command goes out on a connection of its own; wait until the printer has read it.
    for (int i = 0; i < 200 && sim.eventsOf(sim::EventKind::Do).back().key != "reset_printer"; ++i)
        sim.waitForEvents(sim.events().size() + 1, 10);
    const auto dos = sim.eventsOf(sim::EventKind::Do);
    ASSERT_GE(dos.size(), 2u);
    // The setting must be saved directly before the restart, so the last two commands are checked
    // in that order.
    EXPECT_EQ(dos[dos.size() - 2].key, "save_param");
    EXPECT_EQ(dos.back().key, "reset_printer");

    // No entry is given and flash is named, yet the automatic templates of both areas must go.
    manager.Delete(StorageFileType::AutoTemplate, std::nullopt, StorageArea::Flash);
    EXPECT_TRUE(Eventually([&] { return !Stored(false, "X.prn") && !Stored(true, "Y.prn"); }));
    EXPECT_TRUE(sim.errors().empty()) << sim.errors()[0].note;
}

TEST_F(StorageCommands, TheCompactWindowPlacesThePictureFirst) {
    Select("Lirn-612");
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Lirn);
    manager.Open();
    EXPECT_EQ(manager.PrinterLanguage(), ""); // never asked
    EXPECT_FALSE(manager.TemplatesEnabled());
    // The last argument is the start position. It has to show up as a printer value, and the
    // picture must still be printed.
    EXPECT_TRUE(manager.Print(StorageFileType::Picture, StorageEntry{StorageArea::Flash, "B.GRF"}, {}, "12"));
    EXPECT_TRUE(Eventually([&] { return sim.value("pic_start_pos") == "12"; }));
    EXPECT_TRUE(
        Eventually([&] { return sim.state().storage.printed == std::vector<std::string>{"bitmaps B.GRF"}; }));

    // An empty resolution is no number for this window.
    sim.eraseValue("dpi");
    const DownloadResult r = manager.Download(
        {File("P.png", test::FramedPng(20, 8)), StorageFileType::Picture, StorageArea::Flash, 1.0f, "ZPL"});
    EXPECT_EQ(r.outcome, DownloadOutcome::Refused);
    ASSERT_EQ(Errors().size(), 1u);
    // The text has a part filled in between quotes, so the check looks for a quote mark rather
    // than for the whole message.
    EXPECT_NE(Errors()[0].find('"'), std::string::npos);
}

TEST_F(StorageCommands, FileNameRules) {
    Select("Kemp-310");
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
    // `key` names the expected error, and an empty one means that the name is accepted. The
    // lengths count the extension: 13 letters and ".bmp" make 17.
    struct Case {
        const char* name;
        const char* key; // "" accepted
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLM.bmp", ""},             // 17 characters
        {"ABCDEFGHIJKLMN.bmp", "_Error_1102"}, // 18
        {"A B.bmp", "msgASCIIFileName"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456.bmp", "_Err_FileNameLength"}, // 37 bytes
        {"名字.bmp", "msgASCIIFileName"},                                 // not in code page 1252
        {"A\",KILL.bmp", "msgASCIIFileName"},                             // would end the command's name
        {"A^XZ.bmp", "msgASCIIFileName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shipped.prompter.clear();
        // The return value must be true exactly when no error is expected, so a rejection without
        // a message, or a message with an acceptance, fails as well.
        EXPECT_EQ(manager.CheckChosenName(c.name), std::string(c.key).empty());
        if (std::string(c.key).empty()) {
            EXPECT_TRUE(Errors().empty());
        } else if (std::string(c.key) == "_Err_FileNameLength") {
            ASSERT_EQ(Errors().size(), 1u);
            // This message has a number filled in and can't equal the language file's text, so
            // only the number is looked for.
            EXPECT_NE(Errors()[0].find("33"), std::string::npos);
        } else {
            EXPECT_EQ(Errors(), std::vector<std::string>{Text(c.key)});
        }
    }
}

} // namespace
} // namespace vorn

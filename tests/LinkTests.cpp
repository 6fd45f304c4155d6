/*
 * Drives `qv::BrennLink`, through which plug-ins list each other and share a key and scale by way
 * of one XML file guarded by an inter-process lock. Tests call `update (false)` by hand with the
 * timer stopped, then check both sides of the exchange: the link's `members`, `fileKey` and
 * `fileScale`, and the XML left on disk. Where a second process is needed, the fixture starts this
 * binary again and talks to it through environment variables and two small files, `status` and
 * `quit`. File and lock overrides must be in place before a link exchanges and until it is
 * destroyed, because its destructor goes back to the file to remove its entry.
 */
#include "BareProcessor.h"
#include "kit/BrennLink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
// The peer process is this same test binary, started with the peer test enabled and
// told through its environment which file, lock and role to use.
const char* const envFile = "TORLYN_LINK_PEER_FILE";
const char* const envLock = "TORLYN_LINK_PEER_LOCK";
const char* const envDir = "TORLYN_LINK_PEER_DIR";
const char* const envRole = "TORLYN_LINK_PEER_ROLE";

// `getenv` gives null for an unset variable, which is turned into an empty string here.
juce::String env (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

juce::int64 nowMs() { return juce::Time::currentTimeMillis(); }

// Polls every 10 ms. The condition is tested before the clock, so one that already holds passes
// with any timeout, and it gets a last try after the final sleep.
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = nowMs() + timeoutMs;
    while (! condition())
    {
        if (nowMs() > end)
            return false;
        juce::Thread::sleep (10);
    }
    return true;
}

// Joins the names in list order, so comparing with a single name also proves that there is no
// second member.
juce::String namesOf (const std::vector<qv::BrennLink::Member>& members)
{
    juce::StringArray names;
    for (auto& m : members)
        names.add (m.name);
    return names.joinIntoString (",");
}

// Either holds the link lock until told to quit, or runs a link named "Peer" that
// exchanges every 100 ms and reports whom it sees in a status file.
TEST (LinkPeer, DISABLED_Run)
{
    const juce::File dir (env (envDir));
    ASSERT_TRUE (dir.isDirectory());
    const auto quit = dir.getChildFile ("quit");
    const auto status = dir.getChildFile ("status");
    // A peer whose parent died without creating `quit` still ends by itself after 30 seconds.
    const auto deadline = nowMs() + 30000;

    if (env (envRole) == "hold")
    {
        juce::InterProcessLock lock (env (envLock));
        // A timeout of 0 means one try without waiting: if something else has the lock, the peer
        // fails rather than reporting that it holds it.
        ASSERT_TRUE (lock.enter (0));
        // Written only once the lock is taken, so a parent that reads "holding" can rely on it.
        status.replaceWithText ("holding");
        while (! quit.exists() && nowMs() < deadline)
            juce::Thread::sleep (10);
        lock.exit();
        return;
    }

    // Overrides set in the parent do not cross into a new process, so the peer sets its own from
    // the environment before it makes a link.
    qv::BrennLink::fileOverride() = juce::File (env (envFile));
    qv::BrennLink::lockNameOverride() = env (envLock);
    qv::BrennLink link ("Peer");
    link.stopTimer();

    while (! quit.exists() && nowMs() < deadline)
    {
        // An exchange that fails leaves the previous status standing. The "sees:" prefix keeps the
        // text non-empty even when nobody else is listed, and that is what `startPeer` waits for.
        if (link.update (false))
            status.replaceWithText ("sees:" + namesOf (link.members));
        juce::Thread::sleep (100);
    }
}

// Gives each test a fresh folder, link file and lock name, so entries left by one test cannot turn
// up in the member list of another, even when test processes run side by side.
class LinkTest : public ::testing::Test
{
protected:
    // The members below are built from `tag`, and members are initialised in the order they are
    // declared, so it has to stay first.
    const juce::String tag = juce::Uuid().toString().substring (0, 12);
    const juce::File dir = juce::File ("~").getChildFile ("link-" + tag);
    const juce::File file = dir.getChildFile ("Torlyn Techno").getChildFile ("Link.xml");
    const juce::String lockName = "TorlynLinkTest-" + tag;

    void SetUp() override
    {
        // Only the outer folder is made. The "Torlyn Techno" folder inside it is left out, so a
        // link's first exchange has to create it.
        dir.createDirectory();
        qv::BrennLink::fileOverride() = file;
        qv::BrennLink::lockNameOverride() = lockName;
    }

    // Links held in a test's local variables are destroyed before this runs, so their destructors
    // still see the overrides.
    void TearDown() override
    {
        qv::BrennLink::fileOverride() = juce::File();
        qv::BrennLink::lockNameOverride() = {};
        dir.deleteRecursively();
        // On POSIX systems JUCE keeps the file behind an `InterProcessLock` in /var/tmp, or in
        // /tmp if that is not there, outside the folder deleted above.
        juce::File ("/var/tmp").getChildFile (lockName).deleteFile();
        juce::File ("/tmp").getChildFile (lockName).deleteFile();
    }

    // Writes the text's UTF-8 bytes as they are, with no conversion of line endings.
    void writeFile (const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Gives null when the file is missing or does not parse, hence the null checks before the root
    // is used.
    std::unique_ptr<juce::XmlElement> readFile() { return juce::parseXML (file); }

    // The id and name go in unescaped, so callers must pass text without quotes, ampersands or
    // angle brackets.
    static juce::String memberXml (const juce::String& memberId, const juce::String& name, juce::int64 seen)
    {
        return "<Member id=\"" + memberId + "\" name=\"" + name + "\" linked=\"0\" seen=\"" + juce::String (seen) + "\"/>";
    }

    // Ignores the case of the tag, as the link does when it lists a "MEMBER" entry; other elements
    // are not counted.
    static int countMembers (const juce::XmlElement& root)
    {
        int n = 0;
        for (auto* e : root.getChildIterator())
            n += e->getTagName().equalsIgnoreCase ("Member") ? 1 : 0;
        return n;
    }

    std::unique_ptr<qv::BrennLink> makeLink (const juce::String& name = "Torlyn Mastering")
    {
        auto link = std::make_unique<qv::BrennLink> (name);
        link->stopTimer(); // exchanges are driven by hand
        return link;
    }

    // A second process: a link named "Peer", or a holder of the lock.
    struct Peer
    {
        juce::File dir;
        juce::ChildProcess process;

        // Empty until the child has written its first status.
        juce::String status() const { return dir.getChildFile ("status").loadFileAsString(); }

        // Asks the child to leave its loop and waits up to 10 seconds. Ending this way runs the
        // destructor of the child's link, which a kill would skip.
        void quit()
        {
            dir.getChildFile ("quit").create();
            process.waitForProcessToFinish (10000);
        }

        // Covers tests that stop early on a failed assertion: the child is asked to quit first,
        // and killed in case it did not.
        ~Peer()
        {
            if (process.isRunning())
            {
                quit();
                process.kill();
            }
        }
    };

    std::unique_ptr<Peer> startPeer (const juce::String& role)
    {
        auto peer = std::make_unique<Peer>();
        // The folder is named after the role alone. Two peers of one role in the same test would
        // share their `status` and `quit` files, and the second would look started before it was.
        peer->dir = dir.getChildFile ("peer-" + role);
        peer->dir.createDirectory();

        // A child inherits the environment as it is when it starts, so these must be set before
        // `start`. The last argument replaces values left by an earlier peer.
        setenv (envFile, file.getFullPathName().toRawUTF8(), 1);
        setenv (envLock, lockName.toRawUTF8(), 1);
        setenv (envDir, peer->dir.getFullPathName().toRawUTF8(), 1);
        setenv (envRole, role.toRawUTF8(), 1);

        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        // The peer test is disabled so that a normal run skips it, hence the first flag. The
        // filter keeps the child from running the other tests, some of which would start peers of
        // their own.
        const juce::StringArray args { self.getFullPathName(), "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=LinkPeer.DISABLED_Run" };
        // The ASSERT macros return without a value, so they cannot be used in a function that
        // returns the peer; a failure here is recorded and the test goes on.
        EXPECT_TRUE (peer->process.start (args));
        EXPECT_TRUE (waitFor ([&] { return peer->status().isNotEmpty(); }, 10000)) << "the peer never started";
        return peer;
    }
};

TEST_F (LinkTest, AloneItWritesOneEntryAtTheFirstTickAndRemovesItOnQuit)
{
    auto link = makeLink();
    EXPECT_EQ (link->name, "Torlyn Mastering");
    EXPECT_EQ (link->id.length(), 12);
    EXPECT_TRUE (link->id.containsOnly ("0123456789abcdef"));
    EXPECT_FALSE (file.exists()); // nothing before the first tick

    const auto before = nowMs();
    ASSERT_TRUE (link->update (false));
    const auto after = nowMs();

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    auto root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "BrennLink");
    // The key, scale, stamp and from attributes are absent because no parameters were attached to
    // this link.
    EXPECT_EQ (root->getNumAttributes(), 0);
    ASSERT_EQ (root->getNumChildElements(), 1);

    auto* own = root->getChildElement (0);
    EXPECT_EQ (own->getTagName(), "Member");
    ASSERT_EQ (own->getNumAttributes(), 4);
    // The order of the attributes is checked as well as their names.
    const char* order[] { "id", "name", "linked", "seen" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (own->getAttributeName (i), order[i]);
    EXPECT_EQ (own->getStringAttribute ("id"), link->id);
    EXPECT_EQ (own->getStringAttribute ("name"), "Torlyn Mastering");
    EXPECT_EQ (own->getStringAttribute ("linked"), "0");
    const auto seen = own->getStringAttribute ("seen").getLargeIntValue();
    EXPECT_GE (seen, before);
    EXPECT_LE (seen, after);

    EXPECT_TRUE (link->members.empty());
    // -1 stands for a key or scale that the file does not give.
    EXPECT_EQ (link->fileKey, -1);
    EXPECT_EQ (link->fileScale, -1);

    // The destructor takes out the link's own entry but leaves a well-formed file with its root.
    link.reset();
    root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (countMembers (*root), 0);

    EXPECT_NE (makeLink()->id, makeLink()->id);
}

TEST_F (LinkTest, SharedFileLivesInTheUsersApplicationDataFolder)
{
    qv::BrennLink::fileOverride() = juce::File();
    EXPECT_EQ (qv::BrennLink::linkFile(), juce::File ("~/.config/Torlyn Techno/Link.xml"));

    // Made without `makeLink`, which stops the timer: a stopped JUCE timer reports an interval of
    // 0.
    auto link = std::make_unique<qv::BrennLink> ("Torlyn Mastering");
    EXPECT_EQ (link->getTimerInterval(), 500);
}

TEST_F (LinkTest, ListsOthersAndTouchesOnlyItsOwnEntry)
{
    const auto now = nowMs();
    const char* umlautName = "B\xc3\xa4sse \xe2\x9c\x93 \xf0\x9f\x8e\x9b"; // two-, three- and four-byte characters
    // Mixes entries that must be understood (a tag in capitals, " yes" as true, a missing name or
    // linked flag) with a `Preset` element that the link has no use for but must write back.
    writeFile ("<?xml version=\"1.0\"?>\n<BrennLink key=\"9\" scale=\"1\" stamp=\"123\" from=\"aaaaaaaaaaaa\">"
               "<Member id=\"aaaaaaaaaaaa\" name=\"Bass Synth\" linked=\"1\" seen=\"" + juce::String (now) + "\"/>"
               "<Preset name=\"kept\"><Inner value=\"1\"/></Preset>"
               "<MEMBER id=\"bbbbbbbbbbbb\" name=\"Drums\" linked=\" yes\" seen=\"" + juce::String (now) + "\"/>"
               "<Member id=\"cccccccccccc\" seen=\"" + juce::String (now) + "\"/>"
               "<Member id=\"dddddddddddd\" name=\"" + juce::String::fromUTF8 (umlautName) + "\" seen=\"" + juce::String (now) + "\"/>"
               "</BrennLink>");

    auto link = makeLink();
    ASSERT_TRUE (link->update (false));

    // The four entries from the file, in file order; the link's own entry is not among its
    // members.
    ASSERT_EQ (link->members.size(), 4u);
    EXPECT_EQ (link->members[3].name, juce::String::fromUTF8 (umlautName));
    EXPECT_EQ (link->members[0].name, "Bass Synth");
    EXPECT_TRUE (link->members[0].linked);
    EXPECT_EQ (link->members[1].name, "Drums");
    EXPECT_TRUE (link->members[1].linked);
    EXPECT_EQ (link->members[2].name, "");
    EXPECT_FALSE (link->members[2].linked);

    // Key 9 counts from C at 0, so it is A; scale 1 is the second name, Major.
    EXPECT_EQ (qv::BrennLink::keyName (link->fileKey), "A");
    EXPECT_EQ (qv::BrennLink::scaleName (link->fileScale), "Major");

    auto root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("key"), "9");
    EXPECT_EQ (root->getStringAttribute ("stamp"), "123");
    EXPECT_EQ (root->getStringAttribute ("from"), "aaaaaaaaaaaa");
    auto* preset = root->getChildByName ("Preset");
    ASSERT_NE (preset, nullptr);
    EXPECT_NE (preset->getChildByName ("Inner"), nullptr);
    // Four entries found plus the link's own, which is added at the end.
    EXPECT_EQ (countMembers (*root), 5);
    EXPECT_EQ (root->getChildElement (root->getNumChildElements() - 1)->getStringAttribute ("linked"), "0");
}

TEST_F (LinkTest, SharedKeyAndScaleAsWritten)
{
    struct Case
    {
        const char* attributes;
        int key, scale;
    };
    // The whole text has to be a number: reading just the leading digits would turn "1e3" into 1,
    // but -1 is expected.
    const Case cases[] {
        { "key=\"9\" scale=\"1\"", 9, 1 },
        { "key=\"12\" scale=\"7\"", 12, 7 }, // kept as found; the names are empty
        { "key=\"x\" scale=\"1e3\"", -1, -1 },
        { "", -1, -1 },
    };

    for (auto& c : cases)
    {
        writeFile (juce::String ("<BrennLink ") + c.attributes + "/>");
        auto link = makeLink();
        ASSERT_TRUE (link->update (false));
        EXPECT_EQ (link->fileKey, c.key) << c.attributes;
        EXPECT_EQ (link->fileScale, c.scale) << c.attributes;
    }

    EXPECT_EQ (qv::BrennLink::keyName (12), "");
    EXPECT_EQ (qv::BrennLink::scaleName (7), "");
}

TEST_F (LinkTest, KeyAndScaleNames)
{
    // These indices are also the choice indices of the parameters in `KeyHost`, so the number in
    // the file and the parameter's index mean the same key.
    const juce::StringArray keys { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (qv::BrennLink::keyName (k), keys[k]);
    const juce::StringArray scales { "Minor", "Major", "Minor Pent", "Major Pent", "Chromatic" };
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ (qv::BrennLink::scaleName (s), scales[s]);
    EXPECT_EQ (qv::BrennLink::keyName (-1), "");
    EXPECT_EQ (qv::BrennLink::scaleName (-1), "");
    EXPECT_EQ (qv::BrennLink::scaleName (5), "");
}

TEST_F (LinkTest, LivenessOfAnEntry)
{
    // The time is passed in rather than read from the clock, so both limits can be tested to the
    // millisecond: 5000 ms either way is live, 5001 is not.
    const juce::int64 now = 1'700'000'000'000;
    const juce::String n (now);
    const std::pair<juce::String, bool> cases[] { // an empty text: no attribute
        { n, true },
        { juce::String (now - 5000), true },
        { juce::String (now - 5001), false },
        { juce::String (now + 5000), true },
        { juce::String (now + 5001), false }, // a clock far ahead must not keep it alive
        { "junk", false },
        { "1e999", false },
        { "", false },
    };

    for (auto& [seen, live] : cases)
    {
        juce::XmlElement root ("BrennLink");
        auto* m = root.createNewChildElement ("Member");
        m->setAttribute ("id", "x");
        if (seen.isNotEmpty())
            m->setAttribute ("seen", seen);
        EXPECT_EQ (qv::BrennLink::isLiveMember (root, "x", now), live) << seen;
    }

    // The first entry of that id counts; an absent id is not live.
    auto root = juce::parseXML ("<BrennLink><Member id=\"x\" seen=\"1\"/><Member id=\"x\" seen=\"" + n + "\"/></BrennLink>");
    EXPECT_FALSE (qv::BrennLink::isLiveMember (*root, "x", now));
    EXPECT_FALSE (qv::BrennLink::isLiveMember (*root, "y", now));
}

TEST_F (LinkTest, DropsEntriesTooOldOrTooFarAhead)
{
    // Real time passes between this line and the exchange, so the ages keep well clear of the 5000
    // ms limit: "recent" has about four seconds to spare.
    const auto now = nowMs();
    writeFile ("<BrennLink>" + memberXml ("old", "Old", now - 10000) + memberXml ("recent", "Recent", now - 1000)
               + memberXml ("ahead", "Ahead", now + 60000) + "<Member id=\"bare\" name=\"Bare\"/></BrennLink>");

    auto link = makeLink();
    ASSERT_TRUE (link->update (false));
    EXPECT_EQ (namesOf (link->members), "Recent");

    auto root = readFile();
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (countMembers (*root), 2);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("id"), "recent");
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("id"), link->id);
}

TEST_F (LinkTest, UntrustedFilesAreReplacedNotRead)
{
    // A live entry would be listed if its file were accepted, so an empty member list shows that
    // the content was refused.
    const auto live = memberXml ("intruder", "Intruder", nowMs());
    juce::String oversized = "<BrennLink>" + live + "<Pad>";
    // The text is plain ASCII, so its length equals its size in bytes, and it passes the limit
    // before the closing tags are added. Being well-formed, it can be refused only for its size.
    while (oversized.length() <= (int) qv::BrennLink::maxFileBytes)
        oversized << "padding padding padding padding padding padding padding padding\n";
    oversized << "</Pad></BrennLink>";

    const auto liveXml = live.toStdString();
    const auto stamp = juce::String (nowMs()).toStdString();

    struct Case
    {
        const char* what;
        // A `std::string` carries its length, so it can hold the zero byte and the broken UTF-8
        // unchanged.
        std::string bytes;
    };
    const Case cases[] {
        { "not XML", "this is <<< not xml at all" },
        { "broken UTF-8", "<BrennLink><Member id=\"intruder\" name=\"\xff\xff\xff\" seen=\"" + stamp + "\"/></BrennLink>\xf0" },
        { "zero byte", "<BrennLink>" + liveXml + "</BrennLink>" + std::string (1, '\0') + "junk" },
        { "instruction among the content", "<?xml version=\"1.0\"?><BrennLink>" + liveXml + "<Other>s<?x?>r</Other></BrennLink>" },
        { "cut short", "<BrennLink><Member id=\"intruder\" name=\"Intruder\" seen=\"1" },
        { "another root", "<Other>" + liveXml + "</Other>" },
        { "self-referencing entity",
          "<?xml version=\"1.0\"?><!DOCTYPE BrennLink [<!ENTITY a \"&a;&a;\">]><BrennLink>"
          "<Member id=\"intruder\" name=\"&a;\" seen=\"" + stamp + "\"/></BrennLink>" },
        { "entity expansion",
          "<?xml version=\"1.0\"?><!DOCTYPE BrennLink [<!ENTITY b \"bbbbbbbbbbbbbbbbbbbbbbbb\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
          "<BrennLink><Member id=\"intruder\" name=\"&c;&c;\" seen=\"" + stamp + "\"/></BrennLink>" },
        { "document type", "<!doctype BrennLink><BrennLink>" + liveXml + "</BrennLink>" },
        { "oversized", oversized.toStdString() },
    };

    for (auto& c : cases)
    {
        file.replaceWithData (c.bytes.data(), c.bytes.size());
        auto link = makeLink();
        ASSERT_TRUE (link->update (false));
        EXPECT_TRUE (link->members.empty()) << c.what;

        auto root = readFile();
        ASSERT_NE (root, nullptr) << c.what;
        EXPECT_EQ (root->getTagName(), "BrennLink") << c.what;
        ASSERT_EQ (root->getNumChildElements(), 1) << c.what;
        EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("id"), link->id) << c.what;
        link.reset();
    }
}

TEST_F (LinkTest, TakesABoundedListFromTheFile)
{
    const auto now = nowMs();
    // 201 live entries, the first with a name of 5000 characters, so both the count and the name
    // length run into their limits.
    juce::String text = "<BrennLink>" + memberXml ("long", juce::String::repeatedString ("n", 5000), now);
    for (int i = 0; i < 200; ++i)
        text << memberXml ("m" + juce::String (i), "Member " + juce::String (i), now);
    text << "</BrennLink>";
    writeFile (text);

    auto link = makeLink();
    ASSERT_TRUE (link->update (false));
    ASSERT_EQ ((int) link->members.size(), qv::BrennLink::maxMembers);
    // The long name is cut, not dropped with its entry, and "Member 0" comes next: the entries
    // kept are the first ones in the file.
    EXPECT_EQ (link->members[0].name.length(), qv::BrennLink::maxNameLength);
    EXPECT_EQ (link->members[1].name, "Member 0");
}

TEST_F (LinkTest, AFolderInPlaceOfTheFileStaysAFolder)
{
    file.createDirectory();
    auto link = makeLink();
    // True is expected although no file can take the folder's place, so the result of `update`
    // does not prove that an entry was written.
    EXPECT_TRUE (link->update (false));
    EXPECT_TRUE (file.isDirectory());
    link.reset();
    EXPECT_TRUE (file.isDirectory());
}

TEST_F (LinkTest, AFifoInPlaceOfTheFileIsNeitherWaitedOnNorReplaced)
{
    // Opening it for reading would wait for a writer that never comes, at every exchange and in
    // the destructor.
    file.getParentDirectory().createDirectory();
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    auto link = makeLink();
    EXPECT_TRUE (link->update (false));
    EXPECT_TRUE (link->members.empty());
    link.reset();

    struct stat info {};
    // `stat` looks at the FIFO without opening it, so the check itself cannot block.
    ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    file.deleteFile();
}

TEST_F (LinkTest, TwoProcessesSeeEachOtherAndAQuitLeavesAtOnce)
{
    auto link = makeLink();
    auto peer = startPeer ("link");

    // The peer had finished an exchange before `startPeer` returned, so its entry is already in
    // the file and one exchange is enough to see it.
    ASSERT_TRUE (link->update (false));
    EXPECT_EQ (namesOf (link->members), "Peer");
    // The peer can see this link only after the exchange above, at its next round about 100 ms
    // later, hence the wait.
    EXPECT_TRUE (waitFor ([&] { return peer->status() == "sees:Torlyn Mastering"; }, 5000)) << peer->status();

    peer->quit();
    EXPECT_FALSE (peer->process.isRunning());
    EXPECT_EQ (peer->process.getExitCode(), 0u) << peer->process.readAllProcessOutput();

    // No waiting for expiry: the peer removed its entry on its way out, so the next exchange finds
    // only this link's own.
    ASSERT_TRUE (link->update (false));
    EXPECT_TRUE (link->members.empty());
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (countMembers (*root), 1);
}

TEST_F (LinkTest, AKilledPeerExpiresFiveSecondsAfterItWasLastSeen)
{
    auto link = makeLink();
    auto peer = startPeer ("link");
    ASSERT_TRUE (link->update (false));
    ASSERT_EQ (namesOf (link->members), "Peer");

    // A kill runs no destructor, so the peer's entry stays in the file.
    peer->process.kill();
    peer->process.waitForProcessToFinish (5000);

    // Read from the file after the peer is dead, since it may have renewed its entry after this
    // link's last exchange. It stays 0 if there is no such entry.
    juce::int64 lastSeen = 0;
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    for (auto* e : root->getChildIterator())
        if (e->getStringAttribute ("name") == "Peer")
            lastSeen = e->getStringAttribute ("seen").getLargeIntValue();
    ASSERT_GT (lastSeen, 0);

    ASSERT_TRUE (link->update (false));
    EXPECT_EQ (namesOf (link->members), "Peer"); // still within its time

    // An entry exactly `expiryMs` old is still live, so the loop runs until the clock is past that
    // point.
    while (nowMs() <= lastSeen + qv::BrennLink::expiryMs)
        juce::Thread::sleep (50);

    ASSERT_TRUE (link->update (false));
    EXPECT_TRUE (link->members.empty());
    root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (countMembers (*root), 1);
}

TEST_F (LinkTest, AHeldLockCostsOneExchangeNotAFrozenThread)
{
    auto link = makeLink();
    ASSERT_TRUE (link->update (false));
    const auto written = file.getLastModificationTime();
    juce::Thread::sleep (20);

    auto holder = startPeer ("hold");
    ASSERT_EQ (holder->status(), "holding");

    auto start = nowMs();
    EXPECT_FALSE (link->update (false));
    EXPECT_LT (nowMs() - start, 2000);
    EXPECT_EQ (file.getLastModificationTime(), written);

    // Quitting while the lock is held returns too, leaving the entry to expire.
    start = nowMs();
    link.reset();
    EXPECT_LT (nowMs() - start, 2000);
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    // Without the lock the destructor could not take its entry out, so it is still there.
    EXPECT_EQ (countMembers (*root), 1);

    holder->quit();
    auto next = makeLink();
    EXPECT_TRUE (next->update (false));
    // The one member is the entry left by the link destroyed above, not yet expired.
    EXPECT_EQ (next->members.size(), 1u);
}

// Linked plug-ins follow the newest key that a live linked peer wrote; this product has no
// such parameters, but the kit keeps the rule for those that do.
class KeyHost : public BareProcessor
{
public:
    KeyHost() : BareProcessor ("KeyHost")
    {
        addParameter (key = new juce::AudioParameterChoice (juce::ParameterID { "key", 1 }, "Key",
                                                            juce::StringArray { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 0));
        addParameter (scale = new juce::AudioParameterChoice (juce::ParameterID { "scale", 1 }, "Scale",
                                                              juce::StringArray { "Minor", "Major", "Minor Pent", "Major Pent", "Chromatic" }, 0));
        addParameter (linked = new juce::AudioParameterBool (juce::ParameterID { "linked", 1 }, "Linked", true));
    }

    // The link is given bare pointers to the parameters, so the host must outlive it.
    void attach (qv::BrennLink& link)
    {
        link.keyParam = key;
        link.scaleParam = scale;
        link.linkedParam = linked;
    }

    // `addParameter` hands ownership to the processor, which deletes the parameters; these
    // pointers are only for access.
    juce::AudioParameterChoice* key;
    juce::AudioParameterChoice* scale;
    juce::AudioParameterBool* linked;

};

TEST_F (LinkTest, LinkedPluginsFollowTheNewestSharedKey)
{
    // Declared before the links, so the links are destroyed first, while the parameters they point
    // to still exist.
    KeyHost hostA, hostB;
    auto a = makeLink ("A");
    auto b = makeLink ("B");
    hostA.attach (*a);
    hostB.attach (*b);
    *hostA.key = 3;
    *hostB.key = 7;
    *hostB.scale = 1;

    ASSERT_TRUE (a->update (false));
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    const char* order[] { "key", "scale", "stamp", "from" };
    ASSERT_EQ (root->getNumAttributes(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (root->getAttributeName (i), order[i]);
    EXPECT_EQ (root->getStringAttribute ("from"), a->id);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("linked"), "1");

    juce::Thread::sleep (2); // B's key is newer
    // B's first exchange writes its own 7 and 1 instead of taking the 3 that A left in the file;
    // A's next exchange then takes both values.
    ASSERT_TRUE (b->update (false));
    ASSERT_TRUE (a->update (false));
    EXPECT_EQ (hostA.key->getIndex(), 7);
    EXPECT_EQ (hostA.scale->getIndex(), 1);

    // A key taken from the file is not sent back as A's own change.
    ASSERT_TRUE (a->update (false));
    // If A counted the adopted 7 as its own change, it would write it again and "from" would turn
    // to A's id.
    EXPECT_EQ (readFile()->getStringAttribute ("from"), b->id);

    // A plug-in that does not follow keeps its key and writes none.
    *hostA.linked = false;
    *hostB.key = 2;
    ASSERT_TRUE (b->update (false));
    ASSERT_TRUE (a->update (false));
    EXPECT_EQ (hostA.key->getIndex(), 7);
    // The file went from 7 to 2 with B's exchange. A, no longer linked, neither took the 2 nor
    // wrote its 7 over it.
    EXPECT_EQ (readFile()->getStringAttribute ("from"), b->id);
}
} // namespace

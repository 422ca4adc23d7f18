// compare and apply against pellion-sim agree with what the controller holds:
// what a dump or an apply just wrote compares equal, a second apply writes
// nothing, and a difference no write can settle is named, never passed as equal.

#include "support/clifixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

QJsonObject Json(const std::string& out) { return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object(); }

class CliSettle : public CliSimFixture {
protected:
    // What the controller was asked to change: its "PC" and "XC" requests.
    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const std::string& r : sim.requests())
            if (r.starts_with("PC") || r.starts_with("XC"))
                out.push_back(r);
        return out;
    }
    // A command over the simulator's TCP link alone (read and dump take no FTP options).
    CliRun overTcp(std::vector<std::string> args) const
    {
        args.insert(args.end(), {"--tcp", CFormat("127.0.0.1:%u", sim.tcpPort())});
        return run(args);
    }
    // The second apply of `source` finds nothing to write and sends nothing.
    void expectSettled(const std::string& source)
    {
        sim.clearRequests();
        const CliRun again = remote({"apply", source, "--backup", source + "-again"});
        EXPECT_EQ(again.exit, 0) << again.out << again.err;
        EXPECT_TRUE(Has(again.err, "Nothing to write: the controller already matches " + source)) << again.err;
        EXPECT_EQ(writes(), std::vector<std::string>{});
        EXPECT_FALSE(exists(source + "-again"));
        const CliRun same = remote({"compare", source, "controller"});
        EXPECT_EQ(same.exit, 0) << same.out << same.err;
    }
};

TEST_F(CliSettle, WhatADumpWroteComparesEqualThoughTheControllerKeepsItsPadding)
{
    ASSERT_EQ(overTcp({"read", "unit.mlb"}).exit, 0);
    ok({"set", "unit.mlb", "5", "112", "AB"});
    ok({"set", "unit.mlb", "5", "122", "Bay 1 North"});
    sim.clearRequests();
    const CliRun dumped = overTcp({"dump", "unit.mlb"});
    ASSERT_TRUE(dumped.exit == 0 || dumped.exit == 3) << dumped.err;
    // The dump pads texts to their width, and the controller keeps the blanks.
    const auto sent = writes();
    for (const std::string& padded : {std::string("PC SY 112 AB "), "PC SY 122 Bay 1 North" + std::string(10, ' ')})
        EXPECT_NE(std::find(sent.begin(), sent.end(), padded), sent.end()) << padded;

    const CliRun compared = remote({"compare", "unit.mlb", "controller"});
    EXPECT_EQ(compared.exit, 0) << compared.out << compared.err;
    EXPECT_EQ(compared.out, "");
    expectSettled("unit.mlb");

    // An apply sends a text as stored; a blank after it is then part of the
    // value, no padding, and is written when it comes or goes.
    for (const char* text : {"Bay 1", "Bay 1 "}) {
        SCOPED_TRACE(text);
        ok({"set", "unit.mlb", "5", "122", text});
        sim.clearRequests();
        const CliRun applied = remote({"apply", "unit.mlb", "--backup", CFormat("before-%zu", std::string(text).size())});
        EXPECT_EQ(applied.exit, 0) << applied.err;
        EXPECT_EQ(writes(), std::vector<std::string>{std::string("PC SY 122 ") + text});
        expectSettled("unit.mlb");
    }
}

TEST_F(CliSettle, ANumberTheCodeCannotHoldIsShownAsWrittenAndSettles)
{
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "snap", "--only", "config"}).exit, 0);
    ok({"set", "snap/config.mlb", "6", "201", "1.55"}); // a one-decimal code

    const CliRun compared = remote({"compare", "snap", "controller", "--json"});
    EXPECT_EQ(compared.exit, 1) << compared.err;
    const QJsonArray differences = Json(compared.out)["differences"].toArray();
    ASSERT_EQ(differences.size(), 1) << compared.out;
    EXPECT_EQ(differences[0].toObject()["a"].toString(), "1.5");
    EXPECT_TRUE(differences[0].toObject()["writable"].toBool());

    sim.clearRequests();
    const CliRun applied = remote({"apply", "snap", "--backup", "before"});
    EXPECT_EQ(applied.exit, 0) << applied.err;
    EXPECT_TRUE(Has(applied.out, "-> \"1.5\"")) << applied.out;
    EXPECT_EQ(writes(), std::vector<std::string>{"PC SY 201 1.5"});
    expectSettled("snap");
}

TEST_F(CliSettle, ALevelTheControllerCannotSetIsNamedAndExitsThree)
{
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "snap", "--only", "config"}).exit, 0); // every level 0
    ASSERT_EQ(overTcp({"send", "unit.mlb", "XC CF 102 3"}).exit, 0);
    ASSERT_EQ(overTcp({"send", "unit.mlb", "PC CF 101 1"}).exit, 0);

    const CliRun compared = remote({"compare", "snap", "controller", "--json"});
    EXPECT_EQ(compared.exit, 1);
    QStringList levels;
    for (const QJsonValue& v : Json(compared.out)["differences"].toArray())
        if (v.toObject()["field"] == "level")
            levels << QString("%1 %2 %3 %4")
                          .arg(v.toObject()["code"].toInt())
                          .arg(v.toObject()["writable"].toBool() ? "writable" : "not writable",
                               v.toObject()["a"].toString(), v.toObject()["notWritable"].toString());
    EXPECT_EQ(levels, QStringList{"102 not writable 0 the controller sets levels 1-3 only"});
    EXPECT_TRUE(Has(remote({"compare", "snap", "controller"}).out,
                    "| level | A: 0 | B: 3 | not written: the controller sets levels 1-3 only\n"));

    // The value is written; the level stays, and the apply says so rather than passing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sim.clearRequests();
        const CliRun applied = remote({"apply", "snap", "--backup", CFormat("before%d", round), "--json"});
        EXPECT_EQ(applied.exit, 3) << applied.err;
        EXPECT_EQ(writes(), round == 0 ? std::vector<std::string>{"PC CF 101 0"} : std::vector<std::string>{});
        EXPECT_TRUE(Has(applied.err, "102 Pulse Out 1 Pulses/Amount keeps its security level 3: the controller "
                                     "sets levels 1-3 only, and the source has 0"))
            << applied.err;
        EXPECT_FALSE(Has(applied.err, "Nothing to write")) << applied.err;
        EXPECT_EQ(Json(applied.out)["unwritable"].toArray().size(), 1) << applied.out;
    }
}

TEST_F(CliSettle, AnInsertedEquationLineIsOneRow)
{
    ASSERT_EQ(run({"equations", "new", "base.eqb"}).exit, 0);
    for (const char* target : {"TIMER1", "TIMER2", "TIMER3", "TIMER4"})
        ASSERT_EQ(run({"equations", "add", "base.eqb", target, "5"}).exit, 0);
    ASSERT_EQ(run({"equations", "build", "base.eqb", "-o", "BASE.CFG"}).exit, 0);
    ASSERT_EQ(remote({"file", "put", "unit.mlb", "BASE.CFG", "EQUATION.CFG"}).exit, 0);
    write("inserted.eqb", bytes("base.eqb"));
    ASSERT_EQ(run({"equations", "add", "inserted.eqb", "TIMER5", "45", "--at", "2"}).exit, 0);
    ASSERT_EQ(run({"equations", "edit", "inserted.eqb", "5", "TIMER4", "6"}).exit, 0);

    const CliRun compared = remote({"compare", "inserted.eqb", "controller", "--json"});
    EXPECT_EQ(compared.exit, 1) << compared.err;
    QStringList rows;
    for (const QJsonValue& v : Json(compared.out)["differences"].toArray()) {
        const QJsonObject d = v.toObject();
        rows << QString("%1 %2 %3").arg(d["change"].toString(), d["keyA"].toString("-"), d["keyB"].toString("-"));
    }
    // TIMER5 is in the file only: A's. TIMER4's line 4 became line 5 and changed.
    EXPECT_EQ(rows, (QStringList{"removed line 2 -", "changed line 5 line 4"})) << compared.out;
    EXPECT_EQ(remote({"compare", "base.eqb", "controller"}).exit, 0);
}

TEST_F(CliSettle, PartsOnlyOneSideHoldsAreNotCompared)
{
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "whole"}).exit, 3); // the sample prove report does not build back
    ASSERT_EQ(remote({"snapshot", "unit.mlb", "config", "--only", "config"}).exit, 0);
    const CliRun r = run({"compare", "config", "whole"});
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_TRUE(Has(r.err, "Not compared: equations: only in B\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "Not compared: cards: only in B\n")) << r.err;
    EXPECT_FALSE(Json(run({"compare", "config", "whole", "--json"}).out)["equal"].toBool());
    // --only narrows both sides to what each holds.
    EXPECT_EQ(run({"compare", "config", "whole", "--only", "config"}).exit, 0);
    EXPECT_EQ(run({"compare", "whole", "config", "--only", "config,display"}).exit, 2);
}

} // namespace
} // namespace corvane::testing

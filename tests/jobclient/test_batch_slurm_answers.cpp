// What the batch server's Slurm runner reads in the answers of sbatch and squeue, the marks of its submissions, how
// a command's output shows in the log, and its commands run in the background with their output and standard
// error apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "batch_slurm.h"

namespace {

using namespace kz::batch;

// The id is a line holding nothing but a number, or a number and a cluster name after a semicolon.
// Lines before it may be notes and a carriage return is dropped. A number inside a sentence gives
// no id, so an error text that ends in 54 is not taken for job 54.
TEST(BatchSlurmAnswers, TheJobIdComesFromSbatchsAnswerAlone) {
    struct Case {
        const char* out;
        const char* id;
    } cases[] = {
        {"54\n", "54"}, {"54;kztest\n", "54"}, {"54\r\n\n", "54"}, {"a note\n55\n", "55"},
        {"", ""},       {"Submitted batch job 54\n", ""},      {"54x\n", ""},   {"sbatch: error: ... 54\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(slurm::job_id(c.out), c.id) << c.out;
}

// A line splits into id, state and reason at the first two blanks only, so a reason keeps its own
// blanks, as job 9 shows. A line without a reason still counts as a job and a blank line does not,
// which makes four.
TEST(BatchSlurmAnswers, SqueuesListsAndTheJobOfAComment) {
    const auto jobs = slurm::listed("7 PENDING PartitionConfig\n8 RUNNING None\n9 PENDING ReqNodeNotAvail, "
                                    "UnavailableNodes:n1\n10 COMPLETED\n\n");
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs.at("7").state, "PENDING");
    EXPECT_EQ(jobs.at("7").reason, "PartitionConfig");
    EXPECT_EQ(jobs.at("9").reason, "ReqNodeNotAvail, UnavailableNodes:n1");
    EXPECT_EQ(jobs.at("10").state, "COMPLETED");
    EXPECT_EQ(jobs.at("10").reason, "");

    // Jobs 6 and 7 are near misses: one comment runs a character past the mark, the other has
    // words before it. Only a comment equal to the whole mark names the job, which is why the
    // second search gives 8 and not 7.
    const std::string named = "5 kzbatch-1-run-1-aaaaaaaa\n6 kzbatch-1-run-1-aaaaaaaab\n"
                              "7 someone's kzbatch-1-run-1-bbbbbbbb\n8 kzbatch-1-run-1-bbbbbbbb\r\n";
    EXPECT_EQ(slurm::with_comment(named, "kzbatch-1-run-1-aaaaaaaa"), "5");
    EXPECT_EQ(slurm::with_comment(named, "kzbatch-1-run-1-bbbbbbbb"), "8");
    EXPECT_EQ(slurm::with_comment(named, "kzbatch-1-run-1-cccccccc"), "");
}

TEST(BatchSlurmAnswers, WhatSlurmsWordsMean) {
    // The three texts share their beginning, so only the words after "submission failed" can tell
    // a lost connection from a real refusal.
    EXPECT_TRUE(slurm::unreachable("sbatch: error: Batch job submission failed: Connection reset by peer"));
    EXPECT_TRUE(slurm::unreachable("sbatch: error: Batch job submission failed: Socket timed out on send/recv"));
    EXPECT_FALSE(slurm::unreachable("sbatch: error: Batch job submission failed: Invalid partition name specified"));
    struct Case {
        const char* reason;
        bool never;
    } cases[] = {
        {"PartitionConfig", true}, {"PartitionTimeLimit", true}, {"BadConstraints", true},
        {"Resources", false},      {"Priority", false},          {"None", false},
        {"ReqNodeNotAvail, UnavailableNodes:n1", false},         {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(slurm::never_starts(c.reason), c.never) << c.reason;
}

// Both calls get the same entry and run, so only the eight hexadecimal digits at the end can keep
// the marks apart.
TEST(BatchSlurmAnswers, EverySubmissionHasAMarkOfItsOwn) {
    // the same entry and run in two lives of the server (or two starts of one) never share a mark
    const std::string a = slurm::submission_mark(3, 2), b = slurm::submission_mark(3, 2);
    EXPECT_TRUE(std::regex_match(a, std::regex("kzbatch-3-run-2-[0-9a-f]{8}"))) << a;
    EXPECT_TRUE(std::regex_match(b, std::regex("kzbatch-3-run-2-[0-9a-f]{8}"))) << b;
    EXPECT_NE(a, b);
}

TEST(BatchSlurmAnswers, ACommandsLinesShowReadably) {
    // Lines are trimmed and joined with a slash, blank ones vanish, and a control character shows
    // as a question mark.
    EXPECT_EQ(said("sbatch: error: one\nsbatch: error: two\r\n\n\t  third\x01 \n"),
              "sbatch: error: one / sbatch: error: two / third?");
    EXPECT_EQ(said(""), "");
    // The text is cut at 1000 characters and three dots follow, so the second line no longer
    // shows.
    const std::string long_said = said(std::string(5000, 'x') + "\nmore\n");
    EXPECT_EQ(long_said, std::string(1000, 'x') + "...");
}

TEST(BatchSlurmAnswers, ACommandInTheBackgroundKeepsItsOutputAndErrorApartAndIsStoppedAtItsBound) {
    const std::string scratch = testing::TempDir() + "/batch_command";
    std::filesystem::create_directories(scratch);
    Command c;
    ASSERT_TRUE(c.start({"/bin/sh", "-c", "echo 54; echo 'a note' >&2"}, scratch, 30));
    while (!c.done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(c.ok());
    EXPECT_EQ(c.out(), "54\n");
    EXPECT_EQ(c.err(), "a note\n");
    EXPECT_FALSE(c.running());

    Command hung;
    // The sleep outlasts its bound of one second by far, so the loop below can end early only
    // because the command is stopped.
    ASSERT_TRUE(hung.start({"/bin/sleep", "30"}, scratch, 1));
    while (!hung.done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(hung.ok());
    EXPECT_TRUE(hung.timed_out());
    EXPECT_EQ(hung.words(), "sleep took longer than its bound of 1 s and was stopped");
    // Both Command objects are still alive here, so their files went when the commands ended and
    // not in a destructor.
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

}  // namespace

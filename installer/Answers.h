// The wizard's choices written down beforehand, for a run of the setup program without a display
// (tests, and scripts that install the product). An answers file is a profile file:
//
//     [Answers]
//     AcceptLicence=1                  ; without it a licence page ends the run
//     TargetFolder=C:\Program Files\X  ; empty or missing: the folder the folder page would offer;
//                                      ; a missing folder is made (and logged) by the installation
//     Users=Ann,Bob                    ; HotSync users by name; missing: every user
//     Components=1,3                   ; components by number from 1; missing: as the script selects
//     Launch=0                         ; 0: the command the script names is not run at the end
//
// Each page takes its answer and ends as the user would have ended it; an answer the page cannot
// take (an unknown user, a component number the script lacks, a selection the components page
// would not pass, a folder that cannot be made) ends the run, with a message saying which.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "installer/Wizard.h"

struct WizardAnswers {
  bool acceptLicence = false;
  std::string targetFolder;
  std::optional<std::vector<std::string>> users;
  std::optional<std::vector<int>> components;
  bool launch = true;
};

// Reads the answers file; none, with the reason in `why`, when it cannot be read, a value is
// longer than 32,766 characters, or a list holds an empty entry or a component number that is not
// a positive number.
std::optional<WizardAnswers> ReadAnswers(const std::string& path, std::string* why = nullptr);

class AnswersDriver : public PageDriver {
 public:
  explicit AnswersDriver(WizardAnswers answers) : answers_(std::move(answers)) {}
  int ShowPage(WizardState& state, int page) override;

 private:
  int Refuse(WizardState& state, const std::string& why);

  WizardAnswers answers_;
};

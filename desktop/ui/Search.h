// The search dialog: finds foods or exercises whose name contains a keyword, in the whole
// catalogue, a group or a subgroup, and hands the chosen row back to its opener.
//
// An opener names the catalogue, runs the dialog modally with no parent and, on IDOK, reads
// SearchResultFood or SearchResultExercise (SharedState.h): the catalogue row as stored. The dialog changes
// no data. The rows of the last search stay until the next search, OK or the dialog's end, so
// that OK hands back the chosen row as it was read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "desktop/data/Catalog.h"
#include "desktop/data/ExerDB.h"
#include "desktop/data/FoodDB.h"
#include "desktop/ui/IconButton.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_SEARCH = 224;
inline constexpr int IDC_SEARCH_GROUP = 1016;
inline constexpr int IDC_SEARCH_SUBGROUP = 1017;
inline constexpr int IDC_SEARCH_KEYWORD = 1028;
inline constexpr int IDC_SEARCH_RUN = 1125;
inline constexpr int IDC_SEARCH_RESULTS = 1067;

// The catalogue a search runs in.
enum SearchCatalogue : int { kSearchExercises = 0, kSearchFoods = 1 };

class HSEARCH : public CDialog {
 public:
  explicit HSEARCH(SearchCatalogue kind) : CDialog(IDD_SEARCH, nullptr), m_kind(kind) {}
  static DialogTemplate Template();

  SearchCatalogue Kind() const { return m_kind; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnSelchangeGroup();
  afx_msg void OnSelchangeSubGroup();
  afx_msg void OnSearch();
  afx_msg void OnItemchangedResultList(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // Refills the subgroup list after its first entry with the chosen group's subgroups; false
  // when they cannot be read (the sentence shown).
  bool ListSubGroups();
  // Lists the rows of the search; false when a name lookup fails (the sentence shown).
  bool ListFound();
  void ForgetFound();
  std::size_t FoundCount() const;
  bool Foods() const { return m_kind == kSearchFoods; }

  SearchCatalogue m_kind;
  CComboBox m_groups;
  CComboBox m_subGroups;
  CListCtrl m_results;
  CIconButton m_searchButton;
  // Never given a tool: the dialog shows no tooltips.
  CToolTipCtrl m_toolTip;

  // Ids of the chosen group and subgroup; each combo entry after the first holds its row's id.
  WORD m_groupId = 0;
  WORD m_subGroupId = 0;

  // The rows of the last search, of the catalogue searched.
  std::vector<FoodRec> m_foundFoods;
  std::vector<ExerciseRec> m_foundExercises;
  int m_chosenIndex = -1;
  std::string m_chosenName;  // empty: no row chosen

  DECLARE_MESSAGE_MAP()
};

// The search as every opener runs it: the kind set, the dialog run modally; true with the chosen
// catalogue row on OK, false (the row untouched) on Cancel.
[[nodiscard]] bool SearchFoods(FoodRec& found);
[[nodiscard]] bool SearchExercises(ExerciseRec& found);

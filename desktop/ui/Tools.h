// The tools dialog: the basal metabolic rate and body fat calculators, and the recorders of body
// measurements with the body fat percentage, and of blood pressure and water intake, into the
// tracking day's summary row of the current plan (created when the day has none). Each Save
// stores at once; OK and Cancel only close.
//
// A field that holds no number is refused with its message and nothing is stored; a body fat that
// could not be calculated is never stored.
#pragma once

#include "desktop/data/DailyDB.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_TOOLS = 193;

inline constexpr int IDC_TOOLS_AGE = 1034;
inline constexpr int IDC_TOOLS_WEIGHT = 1035;
inline constexpr int IDC_TOOLS_WEIGHT_UNIT = 1185;
inline constexpr int IDC_TOOLS_GENDER = 1016;
inline constexpr int IDC_TOOLS_HEIGHT = 1038;
inline constexpr int IDC_TOOLS_HEIGHT_UNIT = 1184;
inline constexpr int IDC_TOOLS_INCHES = 1130;
inline constexpr int IDC_TOOLS_INCHES_LABEL = 1190;
inline constexpr int IDC_TOOLS_CAL_BMR = 1091;
inline constexpr int IDC_TOOLS_WAIST = 1030;
inline constexpr int IDC_TOOLS_WAIST_UNIT = 1186;
inline constexpr int IDC_TOOLS_WRIST = 1031;
inline constexpr int IDC_TOOLS_WRIST_UNIT = 1187;
inline constexpr int IDC_TOOLS_HIP = 1032;
inline constexpr int IDC_TOOLS_HIP_UNIT = 1189;
inline constexpr int IDC_TOOLS_FOREARM = 1033;
inline constexpr int IDC_TOOLS_FOREARM_UNIT = 1188;
inline constexpr int IDC_TOOLS_CALCULATE = 1125;
inline constexpr int IDC_TOOLS_SAVE_MEASUREMENTS = 1126;
inline constexpr int IDC_TOOLS_WATER = 1028;
inline constexpr int IDC_TOOLS_PRESSURE_LOW = 1029;
inline constexpr int IDC_TOOLS_PRESSURE_HIGH = 1021;
inline constexpr int IDC_TOOLS_SAVE_PRESSURE = 1123;

class HTOOLS : public CDialog {
 public:
  HTOOLS() : CDialog(IDD_TOOLS, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnSelchangeGender();
  afx_msg void OnCalBmr();
  afx_msg void OnCalculate();
  afx_msg void OnSaveMeasurements();
  afx_msg void OnSavePressureAndWater();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // Wrist, waist, hip and forearm in centimetres.
  struct Girths {
    float wrist = 0;
    float waist = 0;
    float hip = 0;
    float forearm = 0;
  };
  // The tracking day's row, created when it has none; false (reported) when neither works.
  bool OpenDay();
  void ShowDay();
  // The four girths as typed, in wrist, waist, hip, forearm order; the first that is no number
  // (or, with `checkLength`, empty or longer than its box) is reported and answers false.
  bool ReadGirths(bool checkLength, Girths* girths);
  // Calculates, shows and keeps the body fat; false (reported) when an input is missing or wrong.
  bool CalculateBodyFat();
  // Whether there is a day to store into; without one it says so.
  bool HaveDay();
  // Whether the day may be written: true without a weight of its own, else the user's answer. It
  // is asked once the values to store were checked, so that a person who says yes stores them.
  bool MayOverwrite();
  void Store(const DailySummaryRec& changed);

  CComboBox m_gender;
  WORD m_chosenGender = 0;
  float m_lastBmr = 0;
  float m_lastBodyFat = 0;
  bool m_bodyFatCalculated = false;
  bool m_haveDay = false;
  DailySummaryRec m_summary;

  DECLARE_MESSAGE_MAP()
};

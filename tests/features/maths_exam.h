#pragma once

#include "exams/exam_plan_notifier.h"

#include <QDate>

namespace featuretest {

// An exam in Maths on 20 January 2027 with one topic, Algebra, known "okay".
inline quill::exams::Exam mathsExam() {
    quill::exams::Exam exam;
    exam.id = "e1";
    exam.subject = "Maths";
    exam.date = QDate(2027, 1, 20);
    exam.topics = {{"Algebra", quill::exams::Confidence::okay}};
    return exam;
}

}  // namespace featuretest
